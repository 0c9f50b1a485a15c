#pragma once
#include "common/session_state.h"

namespace quill {

// Rewrites the ANSI and ASCII bulletins.
void WriteBulletins(SessionState& s);

}  // namespace quill
