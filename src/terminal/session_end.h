// Every way out of the door ends here.
#pragma once
#include <string>

#include "common/session_state.h"

namespace quill {

[[noreturn]] void EndSession(SessionState& s);
void WriteActivityLog(SessionState& s, int reason);
// Closes the line when it was opened and ends the program (throws ProgramExit{0}).
[[noreturn]] void ExitProgram(SessionState& s);

// A time of day (seconds since midnight) as HH:MM, or HH:MM:SS with seconds.
std::string ClockText(double secondsOfDay, bool withSeconds);

}  // namespace quill
