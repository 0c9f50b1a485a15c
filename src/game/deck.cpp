// The 57-card deck (52 cards and five jokers), the shuffle and the caller's five cards.
#include "game/deck.h"

#include <cmath>

#include "platform/random.h"

namespace quill {
namespace {

constexpr int kDeckSize = 57;
constexpr int kExchanges = 175;

// A position 1..57 from one uniform draw in [0, 1).
int DrawPosition(Random& random) {
    int p = static_cast<int>(std::floor(random.next() * kDeckSize)) + 1;
    // A generator that ever returned 1.0 would point past the deck: keep it on the last card.
    return p > kDeckSize ? kDeckSize : (p < 1 ? 1 : p);
}

}  // namespace

void BuildAndShuffleDeck(SessionState& s) {
    int16_t colour = s.screen.displayMode == 2 ? 0 : 4;
    int16_t suit = 2;
    int p = 0;
    for (int n = 0; n < 4; ++n) {
        ++suit;
        if (suit > 4) colour = 0;  // clubs and spades are always black
        for (int k = 1; k <= 13; ++k) {
            ++p;
            s.table.deck[p] = Card{suit, static_cast<int16_t>(k == 1 ? 14 : k), colour};
        }
    }
    for (p = 53; p <= kDeckSize; ++p) s.table.deck[p] = Card{0, 0, 4};

    for (int n = 0; n < kExchanges; ++n) {
        int x, y;
        do {
            x = DrawPosition(s.platform.random);
            y = DrawPosition(s.platform.random);
        } while (x == y);
        Card t = s.table.deck[x];
        s.table.deck[x] = s.table.deck[y];
        s.table.deck[y] = t;
    }
}

void TakeHand(TablePart& table) {
    for (int i = 1; i <= 5; ++i) table.hand[i] = HandEntry{static_cast<int16_t>(i), table.deck[i].rank};
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int i = 1; i <= 4; ++i) {
            if (table.hand[i].rank < table.hand[i + 1].rank) {
                HandEntry t = table.hand[i];
                table.hand[i] = table.hand[i + 1];
                table.hand[i + 1] = t;
                exchanged = true;
            }
        }
    }
}

void RecolourRedSuits(TablePart& table, int colour) {
    for (int p = 1; p <= 52; ++p)
        if (table.deck[p].suit == 3 || table.deck[p].suit == 4) table.deck[p].colour = static_cast<int16_t>(colour);
}

}  // namespace quill
