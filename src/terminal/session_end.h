// Every way out of the door ends here.
#pragma once
#include "common/session_state.h"

namespace quill {

[[noreturn]] void EndSession(SessionState& s);
void WriteActivityLog(SessionState& s, int reason);
// Closes the line when it was opened and ends the program (throws ProgramExit{0}).
[[noreturn]] void ExitProgram(SessionState& s);

}  // namespace quill
