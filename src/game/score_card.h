/*
 * Shows the month's score card, called from the main menu and at the end of play.
 */
#pragma once
#include "common/session_state.h"

namespace quill {

// With saveFirst true, the caller's record is saved before the player file is read.
void ShowScoreCard(SessionState& s, bool saveFirst);

}  // namespace quill
