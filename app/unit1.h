#pragma once

#include "referencefiles.h"

#include <QStringList>

#include <array>
#include <memory>

class TForm1;

// The reference lists as loaded at start-up, with their names ready for the
// drop-down. Nothing changes them once loaded.
struct LoadedReferences
{
    tabwick::ReferenceLists lists;
    std::array<QStringList, tabwick::ReferenceFileCount> shownNames;
};

// Program-wide state of the main window's module.
namespace Unit1 {

extern TForm1 *Form1;

// Owned here from FormCreate until QuitApplication; null outside that time.
// Handlers only run while it is set, so none can reach a released list.
extern std::unique_ptr<LoadedReferences> References;

// Releases the reference lists and asks the event loop to end; returns to
// the caller, which runs to its end.
void QuitApplication();
bool terminationRequested();

} // namespace Unit1
