#pragma once
#include "common/session_state.h"

namespace quill {

void FindOrCreatePlayer(SessionState& s);
void SavePlayer(SessionState& s);

}  // namespace quill
