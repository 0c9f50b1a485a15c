#pragma once
#include "common/session_state.h"

namespace quill {

void FindOrCreatePlayer(SessionState& s);
void SavePlayer(SessionState& s);

// Counts one more day played this month, a new calendar day or an extra day taken; the count
// stops at 32767 rather than wrap.
void CountDayPlayed(PlayerRecord& p);

}  // namespace quill
