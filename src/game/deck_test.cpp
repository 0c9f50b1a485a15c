/*
 * Checks the deck against Built, its order before shuffling. Scripted draws fix every exchange.
 * Seeded Xoshiro256 runs check that no card is lost and that a joker lands in the first five about
 * 38% of the time. Further cases cover TakeHand's ordering and the range that RecolourRedSuits
 * touches.
 */
#include "game/deck.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "platform/random.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::ScriptedRandom;
using testing::TestSession;

// The deck in its built order, as a list of (suit, rank, colour) for positions 1..57.
Card Built(int p, int redColour) {
    if (p > 52) return Card{0, 0, 4};
    // Suits run 3, 4, 5, 6 in blocks of 13; for example p = 29 gives 3 + 28 / 13 = 5.
    int16_t suit = static_cast<int16_t>(3 + (p - 1) / 13);
    int k = (p - 1) % 13 + 1;
    // The first card of each block is the ace, stored as rank 14; p = 14 gives k = 1.
    int16_t rank = static_cast<int16_t>(k == 1 ? 14 : k);
    // Only suits 3 and 4 take redColour, matching the build, where colour drops to 0 once the suit
    // passes 4.
    int16_t colour = static_cast<int16_t>(suit <= 4 ? redColour : 0);
    return Card{suit, rank, colour};
}

void ExpectCard(const Card& got, const Card& want, int p) {
    EXPECT_EQ(got.suit, want.suit) << "position " << p;
    EXPECT_EQ(got.rank, want.rank) << "position " << p;
    EXPECT_EQ(got.colour, want.colour) << "position " << p;
}

TEST(DeckShuffle, BuildsInSuitOrderAndExchangesDrawnPositions) {
    for (int mode : {1, 2}) {
        TestSession t;
        t.s.screen.displayMode = static_cast<int16_t>(mode);
        // Every exchange draws x = 1 and y = 2; 175 of them leave the first two cards exchanged.
        t.random = ScriptedRandom({0.0, 1.5 / 57});
        // 0.0 maps to floor(0) + 1 = 1 and 1.5 / 57 to floor(1.5) + 1 = 2, so x never equals y and
        // no draw is repeated.
        BuildAndShuffleDeck(t.s);
        EXPECT_EQ(t.random.draws, 350u);
        const int red = mode == 2 ? 0 : 4;
        ExpectCard(t.s.table.deck[1], Built(2, red), 1);
        ExpectCard(t.s.table.deck[2], Built(1, red), 2);
        for (int p = 3; p <= 57; ++p) ExpectCard(t.s.table.deck[p], Built(p, red), p);
    }
}

TEST(DeckShuffle, EqualDrawsAreRedrawnBothWithoutAnExchange) {
    TestSession t;
    // x = 1, y = 1 (refused), then x = 1, y = 29: every exchange costs four numbers.
    t.random = ScriptedRandom({0.0, 0.0, 0.0, 0.5});
    // 0.5 × 57 = 28.5 floors to 28, so y = 29; an odd count of 175 identical exchanges leaves
    // positions 1 and 29 swapped.
    BuildAndShuffleDeck(t.s);
    EXPECT_EQ(t.random.draws, 700u);
    ExpectCard(t.s.table.deck[1], Built(29, 4), 1);  // three of clubs
    ExpectCard(t.s.table.deck[29], Built(1, 4), 29);
    ExpectCard(t.s.table.deck[2], Built(2, 4), 2);
}

TEST(DeckShuffle, UsesTheLastPositionAndKeepsEveryCard) {
    TestSession t;
    // The largest draw below 1 reaches position 57 (a joker) and exchanges it with position 1.
    t.random = ScriptedRandom({0.9999999, 0.0});
    // 0.9999999 × 57 floors to 56, giving position 57, so the joker built there ends at 1 and the
    // suit-3 ace from position 1 ends at 57.
    BuildAndShuffleDeck(t.s);
    EXPECT_EQ(t.s.table.deck[1].rank, 0);
    EXPECT_EQ(t.s.table.deck[57].rank, 14);
    EXPECT_EQ(t.s.table.deck[57].suit, 3);

    Xoshiro256 rng;
    rng.seed(20260305);
    TestSession u;
    SessionState s{u.console, u.keyboard, u.line, u.clock, u.files, rng};
    BuildAndShuffleDeck(s);
    std::map<std::pair<int, int>, int> seen;
    for (int p = 1; p <= 57; ++p) ++seen[{s.table.deck[p].suit, s.table.deck[p].rank}];
    // The 52 distinct suit-rank pairs plus the joker pair {0, 0} give 53 keys, with the joker key
    // counted five times.
    EXPECT_EQ(seen.size(), 53u);
    EXPECT_EQ((seen[{0, 0}]), 5);
}

TEST(DeckShuffle, AboutThirtyEightHandsInAHundredHoldAJoker) {
    TestSession t;
    Xoshiro256 rng;
    rng.seed(7);
    SessionState s{t.console, t.keyboard, t.line, t.clock, t.files, rng};
    const int deals = 20000;
    int withJoker = 0;
    std::map<int, int> byPosition;  // where the five jokers end up, as a check that all positions are reached
    for (int d = 0; d < deals; ++d) {
        BuildAndShuffleDeck(s);
        bool joker = false;
        // A hand holds a joker when any of positions 1..5 does, since TakeHand reads only those
        // positions.
        for (int p = 1; p <= 5; ++p) joker = joker || s.table.deck[p].rank == 0;
        withJoker += joker;
        for (int p = 1; p <= 57; ++p)
            if (s.table.deck[p].rank == 0) ++byPosition[p];
    }
    // 1 - C(52,5) / C(57,5) = 0.379
    EXPECT_NEAR(static_cast<double>(withJoker) / deals, 0.379, 0.015);
    EXPECT_EQ(byPosition.size(), 57u);
}

struct Dealt {
    int16_t rank;
    int16_t suit;
};

// Cards go to positions 1 upward with colour 0; later positions are left untouched.
void Deal(TestSession& t, std::initializer_list<Dealt> cards) {
    int p = 1;
    for (const Dealt& c : cards) t.s.table.deck[p++] = Card{c.suit, c.rank, 0};
}

TEST(DeckTakeHand, SortsHighestFirstKeepingDealtOrderOfEqualRanks) {
    struct Case {
        std::initializer_list<Dealt> dealt;
        std::array<int, 5> ranks;
        std::array<int, 5> positions;
    };
    // Equal ranks keep their dealt order because the bubble sort exchanges only when the earlier
    // rank is strictly lower; the three kings stay at positions 1, 3 and 5.
    const Case cases[] = {
        {{{13, 3}, {0, 0}, {13, 4}, {0, 0}, {13, 5}}, {13, 13, 13, 0, 0}, {1, 3, 5, 2, 4}},
        {{{9, 3}, {0, 0}, {9, 6}, {2, 5}, {14, 4}}, {14, 9, 9, 2, 0}, {5, 1, 3, 4, 2}},
        {{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}, {6, 5, 4, 3, 2}, {5, 4, 3, 2, 1}},
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        TestSession t;
        Deal(t, c.dealt);
        TakeHand(t.s.table);
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(t.s.table.hand[k].rank, c.ranks[k - 1]) << "entry " << k;
            EXPECT_EQ(t.s.table.hand[k].position, c.positions[k - 1]) << "entry " << k;
        }
    }
}

TEST(DeckColours, RecolourTurnsRedSuitsOfTheFirst52PositionsOnly) {
    TestSession t;
    t.s.screen.displayMode = 2;
    t.random = ScriptedRandom({0.0, 1.5 / 57});
    BuildAndShuffleDeck(t.s);
    for (int p = 1; p <= 57; ++p) EXPECT_EQ(t.s.table.deck[p].colour, p > 52 ? 4 : 0) << p;
    // A heart that a shuffle left among the last five positions is not dealt and keeps its colour.
    std::swap(t.s.table.deck[5], t.s.table.deck[55]);

    // RecolourRedSuits walks only positions 1..52, so the suit-3 card at 55 stays 0, and the joker
    // now at 5 keeps 4 because its suit is 0.
    RecolourRedSuits(t.s.table, 4);
    for (int p = 1; p <= 57; ++p) {
        const Card& c = t.s.table.deck[p];
        bool redSuit = c.suit == 3 || c.suit == 4;
        EXPECT_EQ(c.colour, c.rank == 0 ? 4 : (redSuit && p <= 52 ? 4 : 0)) << p;
    }
    EXPECT_EQ(t.s.table.deck[55].suit, 3);
    EXPECT_EQ(t.s.table.deck[55].colour, 0);

    RecolourRedSuits(t.s.table, 0);
    for (int p = 1; p <= 52; ++p) EXPECT_EQ(t.s.table.deck[p].colour, t.s.table.deck[p].rank == 0 ? 4 : 0) << p;
}

}  // namespace
}  // namespace quill
