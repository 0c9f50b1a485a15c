/*
 * PlayTable never returns; QuitPrompt returns only when the caller answers N.
 */
#pragma once
#include "common/session_state.h"

namespace quill {

[[noreturn]] void PlayTable(SessionState& s);
void QuitPrompt(SessionState& s);

}  // namespace quill
