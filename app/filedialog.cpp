#include "filedialog.h"

#include "prompter.h"

namespace tabwick {

bool FileDialog::Execute()
{
    if (Prompter::current().runFileDialog(*this))
        return true;
    FileName.clear();
    return false;
}

} // namespace tabwick
