#pragma once
#include <string>

#include "common/currency.h"
#include "common/session_state.h"

namespace quill {

int16_t ScoreHand(const SessionState& s);
std::string NameHand(SessionState& s, int16_t handScore);  // sets handRank
Currency Payout(SessionState& s, int16_t handRank, Currency bet);

}  // namespace quill
