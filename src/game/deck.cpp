// Not built yet: placeholder so that the door links.
#include "game/deck.h"

#include <stdexcept>

namespace quill {

void BuildAndShuffleDeck(SessionState& s) {
    (void)s;
    throw std::logic_error("BuildAndShuffleDeck is not built yet");
}

void TakeHand(SessionState& s) {
    (void)s;
    throw std::logic_error("TakeHand is not built yet");
}

void RecolourRedSuits(SessionState& s, int colour) {
    (void)s;
    (void)colour;
    throw std::logic_error("RecolourRedSuits is not built yet");
}

}  // namespace quill
