/*
 * Tests evaluation by writing fixed cards into deck positions 1 to 5, taking them as the hand with
 * TakeHand, then checking ScoreHand's score, NameHand's text and class, and Payout at a bet of 5.
 * The case table covers every paying class and shows that jokers never help a straight or three of
 * a kind. The other tests check payouts at other bets, the five-joker bankruptcy hand that empties
 * the bankroll, and names that NameHand builds from a score alone.
 */
#include "game/hand_evaluation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/deck.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

constexpr int16_t H = 3, D = 4, C = 5, S = 6, X = 0;  // suits; X with rank 0 is a joker

struct Dealt {
    int16_t rank;
    int16_t suit;
};

// winAtBet5 is the whole-unit payout for a bet of 5: 5000 for a straight flush (1000 times the
// bet), 2500, 750, 400, 150, 50, 25 and 10 down to a pair, and 0 for nothing.
struct Case {
    const char* what;
    std::vector<Dealt> dealt;  // in the order dealt
    // The scores below follow one pattern. Four of a kind is 19000 plus twenty times its rank
    // (kings 19260). A full house is 18000 plus twenty times the three's rank plus the pair's rank
    // (kings full of fives 18265). Three of a kind is 15000 plus twenty times its rank. Two pairs
    // score high times 1000 plus low. A single pair scores its rank times 100. Nothing scores its
    // top rank.
    int16_t score;
    std::string name;
    int16_t handRank;
    int64_t winAtBet5;
};

// A joker has rank 0 and suit 0, so two or three jokers count as a pair of rank 0. That is why
// three queens and two jokers score 18240 as a full house, and a pair of nines with two jokers
// scores 9000.
const Dealt JK{0, X};

// Cards are listed in the order dealt, so unsorted and ace-low straights check that the evaluator
// orders the cards itself.
const std::vector<Case> kCases = {
    {"royal straight flush", {{14, H}, {13, H}, {12, H}, {11, H}, {10, H}}, 20000, "Ace High Straight Flush", 1, 5000},
    {"low straight flush dealt unsorted",
     {{3, S}, {5, S}, {2, S}, {6, S}, {4, S}},
     20000,
     "Six High Straight Flush",
     1,
     5000},
    {"ace-low straight", {{5, H}, {14, C}, {3, D}, {4, S}, {2, H}}, 16000, "Ace High Straight", 5, 150},
    {"broad straight", {{10, H}, {14, C}, {12, D}, {11, S}, {13, H}}, 16000, "Ace High Straight", 5, 150},
    {"joker does not complete a straight", {{14, H}, {13, C}, {12, D}, {11, S}, JK}, 14, "Ace High", 0, 0},
    {"joker does not extend five four three two", {{5, H}, {4, C}, {3, D}, {2, S}, JK}, 5, "Five High", 0, 0},
    {"four kings and a joker", {{13, H}, {13, D}, JK, {13, C}, {13, S}}, 19260, "Four Of A Kind", 2, 2500},
    {"four twos under an ace", {{2, H}, {14, D}, {2, C}, {2, S}, {2, D}}, 19040, "Four Of A Kind", 2, 2500},
    {"three queens and two jokers", {{12, H}, JK, {12, C}, JK, {12, S}}, 18240, "Full House", 3, 750},
    {"fives full of kings", {{5, H}, {13, D}, {5, C}, {13, S}, {5, D}}, 18113, "Full House", 3, 750},
    {"kings full of fives", {{13, H}, {5, D}, {13, C}, {5, S}, {13, D}}, 18265, "Full House", 3, 750},
    {"three nines, a five and a joker", {{9, H}, {5, D}, {9, C}, JK, {9, S}}, 15180, "Three Of A Kind", 6, 50},
    {"three tens high", {{10, H}, {9, D}, {10, C}, {2, S}, {10, S}}, 15200, "Three Of A Kind", 6, 50},
    {"three fives in the middle", {{13, H}, {5, D}, {5, C}, {2, S}, {5, S}}, 15100, "Three Of A Kind", 6, 50},
    {"three jokers are not three of a kind", {{7, H}, JK, {7, C}, JK, JK}, 7000, "A Pair Of Sevens", 8, 10},
    {"three jokers under a king and a five", {{13, H}, JK, {5, C}, JK, JK}, 13, "King High", 0, 0},
    {"four jokers are nothing", {JK, JK, {8, C}, JK, JK}, 8, "Eight High", 0, 0},
    {"nines and a jokers' pair", {{9, H}, JK, {9, C}, JK, {4, D}}, 9000, "A Pair Of Nines", 8, 10},
    {"twos and a jokers' pair", {{2, H}, JK, {2, C}, JK, {4, D}}, 2000, "A Pair Of Twos", 8, 10},
    {"pair of aces", {{14, H}, {2, D}, {14, C}, {7, S}, {9, D}}, 1400, "A Pair Of Aces", 8, 10},
    {"pair of tens", {{10, H}, {2, D}, {10, C}, {7, S}, {9, D}}, 1000, "A Pair Of Tens", 8, 10},
    {"pair of threes", {{3, H}, {12, D}, {3, C}, {7, S}, {9, D}}, 300, "A Pair Of Threes", 8, 10},
    {"pair of twos", {{2, H}, {9, D}, {7, C}, {2, S}, {13, D}}, 200, "A Pair Of Twos", 8, 10},
    {"kings and nines", {{13, H}, {9, D}, {13, C}, {9, S}, {4, D}}, 13009, "A Pair Of Kings & Nines", 7, 25},
    {"aces and kings", {{14, H}, {13, D}, {14, C}, {13, S}, {4, D}}, 14013, "A Pair Of Aces & Kings", 7, 25},
    {"tens and threes", {{10, H}, {3, D}, {10, C}, {3, S}, JK}, 10003, "A Pair Of Tens & Threes", 7, 25},
    {"threes and twos", {{3, H}, {2, D}, {3, C}, {2, S}, {14, D}}, 3002, "A Pair Of Threes & Twos", 7, 25},
    {"eights and sevens", {{8, H}, {7, D}, {8, C}, {7, S}, {11, D}}, 8007, "A Pair Of Eights & Sevens", 7, 25},
    {"king high flush of clubs", {{13, C}, {9, C}, {7, C}, {4, C}, {2, C}}, 17000, "King High Flush", 4, 400},
    {"seven high flush pays the same", {{7, D}, {5, D}, {4, D}, {3, D}, {2, D}}, 17000, "Seven High Flush", 4, 400},
    {"nothing, queen high", {{12, H}, {9, D}, {7, C}, {4, S}, {2, D}}, 12, "Queen High", 0, 0},
    {"nothing, ace high", {{14, H}, {9, D}, {7, C}, {4, S}, {2, D}}, 14, "Ace High", 0, 0},
};

// Fills positions 1 to 5 and leaves position 0 untouched; TakeHand then copies those positions
// into the table's hand. Card takes its suit before its rank.
void DealAndTake(TestSession& t, const std::vector<Dealt>& dealt) {
    int p = 1;
    for (const Dealt& c : dealt) t.s.table.deck[p++] = Card{c.suit, c.rank, 0};
    TakeHand(t.s.table);
}

TEST(HandEvaluation, ScoresNamesAndPaysEveryKindOfHand) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh session, so no handRank or money carries over from the case
        // before.
        TestSession t;
        DealAndTake(t, c.dealt);
        // An odd bankroll that every case but the bankruptcy hand must leave alone, which the last
        // check confirms.
        t.s.player.record.monthlyScore = Currency::fromWhole(777);
        const int16_t score = ScoreHand(t.s.table);
        EXPECT_EQ(score, c.score);
        // Set to a value NameHand never produces, so the next check proves NameHand writes
        // handRank itself.
        t.s.table.handRank = -1;
        EXPECT_EQ(NameHand(t.s, score), c.name);
        EXPECT_EQ(t.s.table.handRank, c.handRank);
        EXPECT_EQ(Payout(t.s.player, t.s.table.handRank, Currency::fromWhole(5)), Currency::fromWhole(c.winAtBet5));
        EXPECT_EQ(t.s.player.record.monthlyScore, Currency::fromWhole(777));  // only the bankruptcy hand touches money
    }
}

TEST(HandEvaluation, StraightFlushAtTheTopBetWinsOneHundredThousand) {
    TestSession t;
    // At a bet of 100, class 1 pays 1000 times the bet, a pair (class 8) pays twice the bet, and
    // class 0 pays an empty Currency.
    EXPECT_EQ(Payout(t.s.player, 1, Currency::fromWhole(100)), Currency::fromWhole(100000));
    EXPECT_EQ(Payout(t.s.player, 8, Currency::fromWhole(1)), Currency::fromWhole(2));
    EXPECT_EQ(Payout(t.s.player, 0, Currency::fromWhole(100)), Currency{});
}

TEST(HandEvaluation, FiveJokersAreTheBankruptcyHand) {
    TestSession t;
    DealAndTake(t, {JK, JK, JK, JK, JK});
    t.s.player.record.monthlyScore = Currency::fromWhole(4321);
    const int16_t score = ScoreHand(t.s.table);
    // Five jokers share suit 0 and so score as a flush. NameHand still picks class 9 for them, and
    // the Payout of class 9 zeroes the bankroll and pays nothing.
    EXPECT_EQ(score, 17000);  // all five share suit 0
    EXPECT_EQ(NameHand(t.s, score), "BANKRUPT!");
    EXPECT_EQ(t.s.table.handRank, 9);
    EXPECT_EQ(Payout(t.s.player, t.s.table.handRank, Currency::fromWhole(100)), Currency{});
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency{});
}

TEST(HandEvaluation, PairNamesComeFromTheScoresDigits) {
    struct Named {
        int16_t score;
        const char* name;
        int16_t handRank;
    };
    const Named cases[] = {
        {1400, "A Pair Of Aces", 8},           {300, "A Pair Of Threes", 8},
        {13009, "A Pair Of Kings & Nines", 7}, {3002, "A Pair Of Threes & Twos", 7},
        {9000, "A Pair Of Nines", 8},          {1100, "A Pair Of Jacks", 8},
        {12011, "A Pair Of Queens & Jacks", 7}, {200, "A Pair Of Twos", 8},
    };
    for (const Named& c : cases) {
        TestSession t;
        // An unrelated ace-high hand is dealt, so each expected name can only come from the score
        // passed in, not from the cards. A score such as 9000, whose low pair is 0, names a single
        // pair of class 8.
        DealAndTake(t, {{14, H}, {9, D}, {7, C}, {4, S}, {2, D}});
        EXPECT_EQ(NameHand(t.s, c.score), c.name) << c.score;
        EXPECT_EQ(t.s.table.handRank, c.handRank) << c.score;
    }
}

}  // namespace
}  // namespace quill
