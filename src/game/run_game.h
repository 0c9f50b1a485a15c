#pragma once
#include "common/session_state.h"

namespace quill {

// The program's entry: start-up, title, maintenance, the caller's record, the menu and the table.
// Never returns normally: every path ends in ExitProgram (ProgramExit).
[[noreturn]] void RunGame(SessionState& s);

// What the session end saves for the reasons that keep records: the caller's record, then the
// bulletins. RunGame hands it to the session end.
void SaveRecords(SessionState& s);
void MainMenu(SessionState& s);
void ConfirmMenuQuit(SessionState& s);
[[noreturn]] void EndOfPlay(SessionState& s);

// What follows the main menu: the table when the caller may play today, otherwise the offer of
// an extra day or the end-of-day notice. Never returns.
[[noreturn]] void AfterMainMenu(SessionState& s);

}  // namespace quill
