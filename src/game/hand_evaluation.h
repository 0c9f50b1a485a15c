#pragma once
#include <string>

#include "common/cards.h"
#include "common/currency.h"
#include "common/session_state.h"

namespace quill {

// The score of five cards of `deck` (20000 a straight flush ... the high card's rank); jokers
// are not wild.
int16_t Evaluate(const Deck& deck, const Hand& hand);

// The hand's name as the caller reads it and its class (1 straight flush ... 8 a pair, 9 the
// bankruptcy hand of five jokers, 0 nothing that pays).
struct HandName {
    std::string text;
    int16_t rank = 0;
};
HandName NameOf(const Hand& hand, int16_t handScore);

// What a hand of class `handRank` pays for `bet`.
Currency PayoutFor(int16_t handRank, Currency bet);

// The same over the session: the caller's hand, handRank set, and the bankruptcy hand emptying
// the caller's money.
int16_t ScoreHand(const TablePart& table);
std::string NameHand(SessionState& s, int16_t handScore);
Currency Payout(PlayerPart& player, int16_t handRank, Currency bet);

}  // namespace quill
