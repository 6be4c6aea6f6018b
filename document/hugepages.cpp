/*
 * Narrows a buffer to the 2 MB pages lying wholly inside it and passes those to madvise, whose
 * result is ignored because the advice is only a hint.
 */
#include "hugepages.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace tabwick {

void adviseHugePages(void *data, std::size_t size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr HugePage = 2 * 1024 * 1024;
    // A buffer from 3 MB to 7 MB gives begin 4 MB and end 6 MB; one holding no whole page gives
    // end <= begin.
    const quintptr begin = (quintptr(data) + HugePage - 1) & ~(HugePage - 1);
    const quintptr end = (quintptr(data) + size) & ~(HugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace tabwick
