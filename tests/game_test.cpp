// Whole local days at the poker table, checked deal by deal from the screen and in the player file.
#include <gtest/gtest.h>

#include <sstream>

#include "door_flow.h"
#include "harness.h"
#include "reference_hand.h"

namespace quill::e2e {
namespace {

// The date the player record is expected to hold, in its month-day-year form, for the day that
// AtNoon fakes; the screen shows the same day as "March 5th".
constexpr const char* kToday = "03-05-2026";

// Fixes the door's clock at noon of that day through startTime, and fixes its random seed; two
// sessions with the same seed deal the same cards, as SameSeedDealsTheSameCards checks.
DoorOptions AtNoon(const std::string& seed = "20260305") {
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    o.seed = seed;
    return o;
}

// Values are strings because ConfigLines writes each one as a line of text in the config file.
ConfigLines FiveHandsNoExtraDays() {
    ConfigLines cfg;
    cfg.handsPerDay = "5";
    cfg.extraDaysPerDay = "0";
    return cfg;
}

// Formats the cards as "rank/suit " pairs, so a failure message shows the deal that caused it.
std::string Describe(const std::vector<FaceCard>& cards) {
    std::ostringstream out;
    for (const FaceCard& c : cards) out << c.rank << "/" << c.suit << " ";
    return out.str();
}

// Bet levels: the key that moves to them and their amounts.
int BetAmount(int level) {
    // The array is indexed by bet level 1 to 5, and index 0 is unused; a level outside 0..5 reads
    // past the array.
    static const int amounts[] = {0, 1, 5, 10, 50, 100};
    return amounts[level];
}

// Plays the hand now prepared at `bet`; checks the deal against the rules and returns the new bankroll.
long long PlayOneHand(Door& d, int hand, int handsPerDay, int bet, long long bankroll) {
    // For example, hand 3 of 5 gives "03 OF 05". Sixteen bytes hold this for any one- or two-digit
    // counts.
    char counter[16];
    std::snprintf(counter, sizeof counter, "%02d OF %02d", hand, handsPerDay);
    EXPECT_EQ(HandCounter(d), counter) << d.dump();
    // The counter is drawn in two colours: the cell at column 17 must have foreground 15 and the
    // cell at column 20 foreground 14.
    EXPECT_EQ(d.cell(6, 17).fg, 15);
    EXPECT_EQ(d.cell(6, 20).fg, 14);
    EXPECT_TRUE(Deal(d, hand)) << "hand " << hand << d.dump();

    std::vector<FaceCard> cards = ReadCards(d);
    for (const FaceCard& c : cards) {
        EXPECT_TRUE(c.wellFormed) << "hand " << hand << ": " << Describe(cards) << d.dump();
        EXPECT_EQ(c.bg, 7);
        // Cards of rank 0 get no suit-colour check. Every other card must have foreground 4 for
        // suits 3 and 4 and foreground 0 for all other suits.
        if (c.rank != 0) {
            EXPECT_EQ(c.fg, (c.suit == 3 || c.suit == 4) ? 4 : 0) << Describe(cards);
        }
    }
    // The reference rules from reference_hand give the name and the payout multiple the screen
    // must show for these five cards.
    ExpectedHand expected = ExpectHand(cards);
    if (expected.name.empty()) return Bankroll(d);  // five jokers: left open by the rules
    // Example: a pair pays a multiple of 2, so at a bet of 10 it wins 20, and a bankroll of 500
    // becomes 500 - 10 + 20 = 510.
    const long long win = static_cast<long long>(expected.multiple) * bet;
    EXPECT_EQ(HandName(d), expected.name) << "hand " << hand << ": " << Describe(cards) << d.dump();
    // Column 55 is 40 + 30 / 2.
    EXPECT_EQ(d.cell(1, 40 + 30 / 2).bg, 0);
    EXPECT_EQ(Win(d), win) << "hand " << hand << d.dump();
    EXPECT_EQ(Bankroll(d), bankroll - bet + win) << "hand " << hand << d.dump();
    EXPECT_EQ(d.cell(8, 25).fg, 0);
    EXPECT_EQ(d.cell(8, 25).bg, 7);
    // Returns the computed figure rather than the one read from the screen, so each later hand is
    // checked against the running sum from 500.
    return bankroll - bet + win;
}

// Moves the bet from level `from` to level `to` with "8" (up) and "2" (down) and checks the highlight.
void SelectBet(Door& d, int from, int to) {
    // The screen column where each level's amount starts on row 9; index 0 is unused.
    static const int columns[] = {0, 11, 14, 17, 21, 25};
    while (from != to) {
        // The bet moves one level per key, and the highlight is checked after every step, not only
        // at the end.
        d.send(from < to ? "8" : "2");
        from += from < to ? 1 : -1;
        const int col = columns[from];
        // A failed ASSERT here only leaves SelectBet, so callers must check HasFatalFailure
        // themselves.
        ASSERT_TRUE(d.waitFor([&] { return d.cell(9, col).fg == 12; }, 15)) << "bet level " << from << d.dump();
        const std::string digits = std::to_string(BetAmount(from));
        EXPECT_EQ(d.text(9, col, static_cast<int>(digits.size())), digits);
    }
}

TEST(ProgramGame, WholeLocalDayPaysEveryDealByTheRulesAndSavesTheRecord) {
    GameDir dir(FiveHandsNoExtraDays());
    Door d(dir, AtNoon());
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(EnterTable(d)) << d.dump();
    ASSERT_TRUE(d.waitForTextAt(6, 17, "01 OF 05", 15)) << d.dump();
    EXPECT_EQ(Bankroll(d), 500) << d.dump();
    EXPECT_EQ(d.text(4, 15, 10), "March 5th ");
    EXPECT_EQ(d.text(5, 17, 1), "1");  // days played this month
    EXPECT_EQ(d.cell(9, 11).fg, 12);  // bet level 1 highlighted

    // These levels give bets of 1, 5, 10, 10 and 1. The list covers a hand with no key pressed and
    // a move down two levels.
    const int levels[] = {1, 2, 3, 3, 1};
    long long bankroll = 500;
    int level = 1;
    for (int hand = 1; hand <= 5; ++hand) {
        SelectBet(d, level, levels[hand - 1]);
        level = levels[hand - 1];
        bankroll = PlayOneHand(d, hand, 5, BetAmount(level), bankroll);
        // ASSERTs inside the helpers return only from the helper, so the test stops here instead
        // of playing on with a broken state.
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(GameFinishedShown(d)) << d.dump();
    EXPECT_EQ(d.text(19, 15, 17), " Press Any Key...");

    // Any key, then "N" to the score card: the play ends normally and the record is saved.
    ASSERT_TRUE(AnswerNoUntilExit(d)) << d.dump();
    EXPECT_EQ(d.exitCode(), 0);

    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    const PlayerRow& p = players[0];
    EXPECT_EQ(p.name, "ROLAN VESS");
    // The file keeps the score scaled by 10000, so a bankroll of 512 is stored as 5120000.
    EXPECT_EQ(p.monthlyScore, bankroll * 10000);
    EXPECT_EQ(p.daysPlayed, 1);
    EXPECT_EQ(p.handsLeft, 0);
    EXPECT_EQ(p.handsPlayed, 5);
    EXPECT_EQ(p.extraDaysToday, 0);
    EXPECT_EQ(p.lastPlayed, kToday);
    // Thirty-one marks; the fifth one, matching the fifth day of the month, is the only X.
    EXPECT_EQ(p.dayMarks, "OOOOX" + std::string(26, 'O'));

    LogLines log = ReadLog(dir);
    // One session writes three log lines. The third line holds the exit reason after its first 10
    // characters.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[2].substr(10), " Normal Exit");

    // Back the same day with no hands left: the day is over, nothing changes.
    Door again(dir, AtNoon("77"));
    ASSERT_TRUE(PassAnyKey(again)) << again.dump();
    // Alternates "S" and "1", waiting up to a second after each key, until the door exits by
    // itself.
    EXPECT_TRUE(again.cycleUntil({"S", "1"}, [&] { return again.exited(); }, 60, 1.0)) << again.dump();
    ASSERT_TRUE(again.waitExit(30));
    log = ReadLog(dir);
    // The refused session adds its own three lines, making six.
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[5].substr(10), " Already Played Today");
    auto after = ReadPlayerFile(dir);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].monthlyScore, bankroll * 10000);
    EXPECT_EQ(after[0].handsLeft, 0);
}

TEST(ProgramGame, QuitMidDayGivesTheHandBackAndTheNextSessionContinuesTheDay) {
    GameDir dir(FiveHandsNoExtraDays());
    long long bankroll = 500;
    {
        Door d(dir, AtNoon());
        ASSERT_TRUE(PassAnyKey(d)) << d.dump();
        ASSERT_TRUE(EnterTable(d)) << d.dump();
        ASSERT_TRUE(d.waitForTextAt(6, 17, "01 OF 05", 15)) << d.dump();
        for (int hand = 1; hand <= 2; ++hand) {
            bankroll = PlayOneHand(d, hand, 5, 1, bankroll);
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Hand 3 is prepared and counted; "Q" asks, "N" keeps playing, "Q" "Y" quits.
        ASSERT_EQ(HandCounter(d), "03 OF 05");
        d.send("Q");
        ASSERT_TRUE(d.waitForTextAt(23, 43, "Quit Game [Y]es / [N]o", 15)) << d.dump();
        EXPECT_EQ(d.cell(23, 54).fg, 15);
        EXPECT_EQ(d.cell(23, 43).fg, 3);
        d.send("N");
        // "N" blanks the 22-character prompt, leaving the background of the bar it sat on.
        ASSERT_TRUE(d.waitForTextAt(23, 43, std::string(22, ' '), 15)) << d.dump();
        EXPECT_EQ(d.cell(23, 43).bg, 6);
        d.send("Q");
        ASSERT_TRUE(d.waitForTextAt(23, 43, "Quit Game [Y]es / [N]o", 15)) << d.dump();
        d.send("Y");
        ASSERT_TRUE(AnswerNoUntilExit(d)) << d.dump();
        EXPECT_EQ(d.exitCode(), 0);
    }
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, bankroll * 10000);
    EXPECT_EQ(players[0].handsLeft, 3);    // the third hand was given back
    EXPECT_EQ(players[0].handsPlayed, 3);  // the counter itself is left as it was
    EXPECT_EQ(players[0].daysPlayed, 1);
    EXPECT_EQ(ReadLog(dir).lines.at(2).substr(10), " Normal Exit");

    // The same day again: the table goes on at hand 3 with the saved money.
    {
        // Another seed, so the continued day is not just a replay of the first session's deals.
        Door d(dir, AtNoon("4242"));
        ASSERT_TRUE(PassAnyKey(d)) << d.dump();
        ASSERT_TRUE(EnterTable(d)) << d.dump();
        ASSERT_TRUE(d.waitForTextAt(6, 17, "03 OF 05", 15)) << d.dump();
        EXPECT_EQ(Bankroll(d), bankroll);
        EXPECT_EQ(d.text(5, 17, 1), "1");
        for (int hand = 3; hand <= 5; ++hand) {
            bankroll = PlayOneHand(d, hand, 5, 1, bankroll);
            if (::testing::Test::HasFatalFailure()) return;
        }
        ASSERT_TRUE(GameFinishedShown(d)) << d.dump();
        ASSERT_TRUE(AnswerNoUntilExit(d)) << d.dump();
    }
    players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, bankroll * 10000);
    EXPECT_EQ(players[0].handsLeft, 0);
    EXPECT_EQ(players[0].handsPlayed, 5);
    EXPECT_EQ(players[0].daysPlayed, 1);
    EXPECT_EQ(players[0].lastPlayed, kToday);
    // Still six: this session's three lines follow the three of the first session.
    EXPECT_EQ(ReadLog(dir).lines.size(), 6u);
}

// A longer day at a bet of 10, so that more kinds of hands come up (40 losses cannot empty 500).
TEST(ProgramGame, FortyDealsAtHighBetsArePaidByTheRules) {
    ConfigLines cfg;
    cfg.handsPerDay = "40";
    cfg.extraDaysPerDay = "0";
    GameDir dir(cfg);
    Door d(dir, AtNoon("5551212"));
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(EnterTable(d)) << d.dump();
    ASSERT_TRUE(d.waitForTextAt(6, 17, "01 OF 40", 15)) << d.dump();
    long long bankroll = 500;
    // Set once. PlayOneHand never changes the level, so every one of the 40 hands is bet at 10.
    SelectBet(d, 1, 3);
    for (int hand = 1; hand <= 40; ++hand) {
        bankroll = PlayOneHand(d, hand, 40, 10, bankroll);
        // Any failure stops the loop, because after one wrong payout the running bankroll no
        // longer matches and every later hand would fail too.
        if (HasFailure()) return;
    }
    ASSERT_TRUE(GameFinishedShown(d)) << d.dump();
    ASSERT_TRUE(AnswerNoUntilExit(d)) << d.dump();
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, bankroll * 10000);
}

// Each run uses a fresh folder, so only the seed is shared, and only the first deal is compared.
TEST(ProgramGame, SameSeedDealsTheSameCards) {
    std::vector<std::vector<FaceCard>> runs;
    for (int run = 0; run < 2; ++run) {
        GameDir dir(FiveHandsNoExtraDays());
        Door d(dir, AtNoon("99"));
        ASSERT_TRUE(PassAnyKey(d)) << d.dump();
        ASSERT_TRUE(EnterTable(d)) << d.dump();
        ASSERT_TRUE(d.waitForTextAt(6, 17, "01 OF 05", 15)) << d.dump();
        ASSERT_TRUE(Deal(d, 1)) << d.dump();
        runs.push_back(ReadCards(d));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].rank, runs[1][i].rank) << i;
        EXPECT_EQ(runs[0][i].suit, runs[1][i].suit) << i;
    }
}

// The rules the reference above follows, on the hands the rules spell out.
TEST(ProgramGame, ReferenceRulesAgreeWithTheStatedExamples) {
    // Builds cards carrying only rank and suit; the screen fields of FaceCard are left at their
    // defaults.
    auto hand = [](std::vector<std::pair<int, int>> cs) {
        std::vector<FaceCard> out;
        for (auto [rank, suit] : cs) {
            FaceCard c;
            c.rank = rank;
            c.suit = suit;
            out.push_back(c);
        }
        return out;
    };
    struct Case {
        std::vector<FaceCard> cards;
        const char* name;
        int multiple;
    };
    // Entries with rank 0 and suit 0 fill the hands that have fewer than five ranked cards.
    const Case cases[] = {
        {hand({{14, 6}, {13, 6}, {12, 6}, {11, 6}, {10, 6}}), "Ace High Straight Flush", 1000},
        {hand({{14, 3}, {5, 4}, {4, 5}, {3, 6}, {2, 3}}), "Ace High Straight", 30},
        {hand({{14, 3}, {13, 4}, {12, 5}, {11, 6}, {0, 0}}), "Ace High", 0},
        {hand({{13, 3}, {13, 4}, {13, 5}, {13, 6}, {0, 0}}), "Four Of A Kind", 500},
        {hand({{12, 3}, {12, 4}, {12, 5}, {0, 0}, {0, 0}}), "Full House", 150},
        {hand({{9, 3}, {9, 4}, {9, 5}, {5, 6}, {0, 0}}), "Three Of A Kind", 10},
        {hand({{7, 3}, {7, 4}, {0, 0}, {0, 0}, {0, 0}}), "A Pair Of Sevens", 2},
        {hand({{13, 3}, {5, 4}, {0, 0}, {0, 0}, {0, 0}}), "King High", 0},
        {hand({{5, 3}, {5, 4}, {5, 5}, {13, 6}, {13, 3}}), "Full House", 150},
        {hand({{13, 3}, {5, 4}, {5, 5}, {5, 6}, {2, 3}}), "Three Of A Kind", 10},
        {hand({{2, 3}, {2, 4}, {9, 5}, {13, 6}, {6, 3}}), "A Pair Of Twos", 2},
        {hand({{13, 5}, {9, 5}, {7, 5}, {4, 5}, {2, 5}}), "King High Flush", 80},
        {hand({{13, 5}, {13, 4}, {9, 5}, {9, 6}, {2, 5}}), "A Pair Of Kings & Nines", 5},
        {hand({{3, 5}, {3, 4}, {2, 5}, {2, 6}, {0, 0}}), "A Pair Of Threes & Twos", 5},
        {hand({{9, 5}, {9, 4}, {4, 5}, {0, 0}, {0, 0}}), "A Pair Of Nines", 2},
    };
    // The name and the multiple are checked separately, so a right name with a wrong payout is
    // still caught.
    for (const Case& c : cases) {
        ExpectedHand e = ExpectHand(c.cards);
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.multiple, c.multiple) << c.name;
    }
}

}  // namespace
}  // namespace quill::e2e
