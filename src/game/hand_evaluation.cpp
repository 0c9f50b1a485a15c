// Not built yet: placeholder so that the door links.
#include "game/hand_evaluation.h"

#include <stdexcept>

namespace quill {

int16_t ScoreHand(const SessionState& s) {
    (void)s;
    throw std::logic_error("ScoreHand is not built yet");
}

std::string NameHand(SessionState& s, int16_t handScore) {
    (void)s;
    (void)handScore;
    throw std::logic_error("NameHand is not built yet");
}

Currency Payout(SessionState& s, int16_t handRank, Currency bet) {
    (void)s;
    (void)handRank;
    (void)bet;
    throw std::logic_error("Payout is not built yet");
}

}  // namespace quill
