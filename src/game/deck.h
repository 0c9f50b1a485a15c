#pragma once
#include "common/session_state.h"

namespace quill {

void BuildAndShuffleDeck(SessionState& s);
void TakeHand(SessionState& s);
void RecolourRedSuits(SessionState& s, int colour);

}  // namespace quill
