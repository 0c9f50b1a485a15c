// The table's pay rules, worked out card by card from what the screen shows: the test's own
// reading of the rules, independent of the door's scoring.
#pragma once
#include <string>
#include <vector>

#include "door_flow.h"

namespace quill::e2e {

struct ExpectedHand {
    std::string name;
    int multiple = 0;  // of the bet
};

// Five cards as dealt. Jokers (rank 0) are not wild: they never make a straight, a flush, three
// or four of a kind, and two jokers are no pair, but two jokers beside three of a kind make a full
// house. Returns an empty name for five jokers, which the rules leave open.
ExpectedHand ExpectHand(const std::vector<FaceCard>& cards);

}  // namespace quill::e2e
