/*
 * Builds and shuffles the 57-card deck, sorts the hand, recolours red suits.
 */
#pragma once
#include "common/session_state.h"

namespace quill {

void BuildAndShuffleDeck(SessionState& s);
void TakeHand(TablePart& table);
void RecolourRedSuits(TablePart& table, int colour);

}  // namespace quill
