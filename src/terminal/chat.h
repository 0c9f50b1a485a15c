#pragma once
#include "common/session_state.h"

namespace quill {

// The sysop's split-screen chat (F7); returns when the sysop presses ESC.
void SysopChat(SessionState& s);

}  // namespace quill
