#pragma once

#include <cstddef>

namespace tabwick {

// Asks the system to back the whole 2 MB pages inside [data, data + size)
// with huge pages. Touching fresh memory one 4 KB page at a time costs more
// than reading or splitting a large file, so big buffers call this before
// they are written. Does nothing where huge pages are unknown.
void adviseHugePages(void *data, std::size_t size);

} // namespace tabwick
