#pragma once

#include <QtGlobal>

namespace tabwick {

// Told now and then how far a long run over the table has come, and asked
// whether to go on. A run told to stop leaves the table as it was.
class WorkProgress
{
public:
    virtual ~WorkProgress() = default;
    // `done` of `total` (rows or cells); false stops the run.
    virtual bool keepGoing(qint64 done, qint64 total) = 0;
};

} // namespace tabwick
