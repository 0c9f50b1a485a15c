// The setup program: a full-screen form on the sysop's console that creates or changes the
// configuration file. Nothing of it reaches a caller's line.
#pragma once
#include <string>

#include "common/session_state.h"

namespace quill {

// Runs the setup program on the sysop's terminal and ends the program. Without a sysop's terminal
// (the door started by a BBS with no configuration file) it ends at once with a note on standard
// error, since nobody could fill in the form.
[[noreturn]] void RunSetup(SessionState& s);

// The form itself, editing `fileName` in the game directory; ends the program. RunSetup calls it
// once it knows the sysop is there.
[[noreturn]] void SetupForm(SessionState& s, const std::string& fileName);

}  // namespace quill
