#pragma once

namespace tabwick {

class TableHistory;
struct TableStep;

// Makes `step` as the newest step of the history, through the same commands
// a user's change goes through. False, with nothing changed, when the step
// does not fit the table (a place outside it, cells that do not add up).
bool replayStep(TableHistory &history, const TableStep &step);

} // namespace tabwick
