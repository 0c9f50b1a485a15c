// The bulletins the BBS shows its users: the month's standings as an ANSI and an ASCII file.
#pragma once
#include "common/session_state.h"

namespace quill {

// Rewrites both bulletins at their configured paths from the champion file and the player file;
// does nothing unless both paths are set. Run at the session end after the caller's record is
// saved. File failures are thrown as RunTimeError naming the file, for the error trap.
void WriteBulletins(SessionState& s);

}  // namespace quill
