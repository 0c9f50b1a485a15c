#include "game/poker_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/exit_reason.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::ScriptedRandom;
using testing::TestSession;

// Draw pairs that exchange the same two positions at every one of the 175 exchanges, leaving
// them exchanged once: the deck is the built order with those two cards swapped.
ScriptedRandom Exchange(int x, int y) { return ScriptedRandom({(x - 0.5) / 57, (y - 0.5) / 57}); }

// Ace, two, seven of diamonds, four, five of hearts: nothing.
ScriptedRandom LosingDeck() { return Exchange(3, 20); }
// Two and ace of hearts exchanged: five, four, three, two, ace of hearts.
ScriptedRandom StraightFlushDeck() { return Exchange(1, 2); }

size_t Count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
    return n;
}

// A remote caller at the table with ten hands a day, 500 in the bank and an hour left.
struct TableSession {
    TestSession t;
    TableSession() {
        t.makeRemote();
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.startPlay();
        t.s.door.handsPerDay = 10;
        t.s.player.record.handsLeft = 10;
        t.s.player.record.handsPlayed = 0;
        t.s.player.record.daysPlayed = 3;
        t.s.player.record.monthlyScore = Currency::fromWhole(500);
        t.random = LosingDeck();
    }
    void setBankroll(int64_t v) { t.s.player.record.monthlyScore = Currency::fromWhole(v); }
    // Keys the caller sends after a pause has flushed what was typed before it.
    void later(double seconds, const std::string& keys) { t.line.receiveAt(t.clock.absolute() + seconds, keys); }
    int play(const std::string& keys) {
        t.line.receive(keys);
        return t.runToExit([&] { PlayTable(t.s); });
    }
    const std::string& sent() const { return t.line.sent; }
};

struct PokerTable : ::testing::Test, TableSession {};

TEST_F(PokerTable, BetLevelFollowsTheBankroll) {
    struct Case {
        int64_t bankroll;
        const char* keys;
        int level;
    };
    const Case cases[] = {
        {3, "2", 1},   {3, "8", 1},     {7, "8", 2},      {7, "88", 2},    {7, "2", 2},    {7, "82", 1},
        {9, "2", 2},   {10, "2", 3},    {30, "888", 1},   {30, "2", 3},    {30, "28", 1},  {50, "2", 4},
        {100, "2", 5}, {100, "8888", 5}, {100, "88888", 1}, {100, "22", 4}, {99, "2", 4},   {100000, "2", 5},
    };
    const int columns[] = {0, 11, 14, 17, 21, 25};
    const int sizes[] = {0, 1, 5, 10, 50, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bankroll) + " " + c.keys);
        TableSession fresh;
        fresh.setBankroll(c.bankroll);
        EXPECT_EQ(fresh.play(std::string(c.keys) + "QYN"), 0);
        EXPECT_EQ(fresh.t.s.table.betLevel, c.level);
        EXPECT_EQ(fresh.t.s.table.betSize, sizes[c.level]);
        EXPECT_EQ(fresh.t.s.table.betColumn, columns[c.level]);
        EXPECT_EQ(fresh.t.s.table.bet, Currency::fromWhole(sizes[c.level]));
        // The last amount drawn on the bet row is the selected one, highlighted.
        const std::string& out = fresh.sent();
        const size_t at = out.rfind("\x1b[9;");
        ASSERT_NE(at, std::string::npos);
        const std::string want = "\x1b[1;31m\x1b[40m\x1b[9;" + std::to_string(columns[c.level] - 1) + "H " +
                                 std::to_string(sizes[c.level]);
        EXPECT_EQ(out.substr(at - 12, want.size()), want);
        EXPECT_EQ(fresh.t.s.player.record.monthlyScore, Currency::fromWhole(c.bankroll));  // no deal, nothing taken
    }
}

TEST_F(PokerTable, DealTakesTheBetAndPaysTheHand) {
    t.random = StraightFlushDeck();
    EXPECT_EQ(play(" QYN"), 0);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency::fromWhole(500 - 1 + 1000));
    EXPECT_NE(sent().find("\x1b[1;44HAce High Straight Flush"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[21;52H 1000"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[8;11H          1,499"), std::string::npos);
    // The cards are drawn in the order dealt: two of hearts first.
    EXPECT_NE(sent().find("\x1b[4;41H2\x03   "), std::string::npos);
    EXPECT_NE(sent().find("\x1b[4;47HA\x03   "), std::string::npos);
    EXPECT_EQ(t.s.table.handRank, 0);
    // Two hands counted (the dealt one and the next one prepared), one given back by the quit.
    EXPECT_EQ(t.s.player.record.handsPlayed, 2);
    EXPECT_EQ(t.s.player.record.handsLeft, 9);
}

// A record holding money near the top of the 64-bit range (a damaged file) is read as the most
// the game keeps; a win on it keeps the bankroll there instead of wrapping it into a debt.
TEST_F(PokerTable, AWinOnTheMostMoneyKeepsTheBankrollThere) {
    PlayerRecord stored;
    stored.monthlyScore = Currency::fromRaw(INT64_MAX - 5000);
    auto bytes = stored.encode();
    t.s.player.record.monthlyScore = PlayerRecord::decode(bytes.data()).monthlyScore;
    t.random = StraightFlushDeck();
    EXPECT_EQ(play(" QYN"), 0);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency::kMost);
    EXPECT_NE(sent().find("\x1b[8;11H999,999,999,999"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[21;52H 1000"), std::string::npos);
    EXPECT_EQ(sent().find("Bankrupted"), std::string::npos);
    EXPECT_EQ(sent().find("-,"), std::string::npos);
}

TEST_F(PokerTable, LosingHandShowsAZeroWin) {
    EXPECT_EQ(play(" QYN"), 0);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency::fromWhole(499));
    EXPECT_NE(sent().find("\x1b[1;51HAce High"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[21;50H         "), std::string::npos);
    EXPECT_NE(sent().find("\x1b[21;53H 0"), std::string::npos);
}

TEST_F(PokerTable, NotEnoughMoneyRefusesTheDealUntilTheBetIsLowered) {
    setBankroll(180);
    t.line.receive("8888  ");  // level 5, a losing deal leaves 80, the next deal is refused
    later(10, "2 QYN");        // after the notice: level 4 and a deal of 50
    EXPECT_EQ(t.runToExit([&] { PlayTable(t.s); }), 0);
    EXPECT_NE(sent().find("\x1b[20;2HYou don't have enough money"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[21;2Hto bet this amount. Please"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[22;2Hselect a lower amount."), std::string::npos);
    EXPECT_EQ(t.s.table.betLevel, 4);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency::fromWhole(30));
    EXPECT_EQ(t.s.player.record.handsPlayed, 3);
    EXPECT_EQ(t.s.player.record.handsLeft, 8);
}

TEST_F(PokerTable, LosingTheLastMoneyEndsThePlayAsABankruptcy) {
    setBankroll(1);
    EXPECT_EQ(play(" xN"), 0);
    EXPECT_EQ(t.s.ending.exitReason, kExitNormal);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency{});
    EXPECT_EQ(t.s.player.record.handsLeft, 0);
    EXPECT_EQ(t.s.player.record.handsPlayed, 1);
    EXPECT_NE(sent().find("\x1b[19;3HGame Finished."), std::string::npos);
    EXPECT_NE(sent().find("\x1b[20;1H You've Bankrupted!"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[21;2H Press Any Key..."), std::string::npos);
}

TEST_F(PokerTable, FiveJokersTakeEverything) {
    t.random = ScriptedRandom({0.5 / 57, 52.5 / 57, 1.5 / 57, 53.5 / 57, 2.5 / 57, 54.5 / 57, 3.5 / 57, 55.5 / 57,
                               4.5 / 57, 56.5 / 57});
    setBankroll(2500);
    EXPECT_EQ(play(" xN"), 0);
    EXPECT_NE(sent().find("\x1b[1;50HBANKRUPT!"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[4;41H====="), std::string::npos);
    EXPECT_NE(sent().find("\x1b[5;65HJOKER"), std::string::npos);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency{});
    EXPECT_NE(sent().find("You've Bankrupted!"), std::string::npos);
}

TEST_F(PokerTable, LastHandOfTheDayFinishesTheGame) {
    t.s.player.record.handsLeft = 1;
    t.s.player.record.handsPlayed = 9;
    EXPECT_EQ(play(" xN"), 0);
    EXPECT_NE(sent().find("\x1b[19;1HGame Finished. Press Any Key..."), std::string::npos);
    EXPECT_EQ(sent().find("Bankrupted"), std::string::npos);
    EXPECT_EQ(t.s.player.record.handsLeft, 0);
    EXPECT_EQ(t.s.player.record.handsPlayed, 10);
    EXPECT_EQ(t.s.ending.exitReason, kExitNormal);
}

TEST_F(PokerTable, QuittingGivesThePreparedHandBack) {
    t.s.player.record.handsPlayed = 6;
    t.s.player.record.handsLeft = 4;
    EXPECT_EQ(play("QxNQYN"), 0);
    EXPECT_NE(sent().find("\x1b[6;17H07"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[6;23H10"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[23;43HQuit Game [ ]es / [ ]o"), std::string::npos);
    // "N" wipes the question in black on brown.
    EXPECT_NE(sent().find("\x1b[0;30m\x1b[43m\x1b[23;43H" + std::string(22, ' ')), std::string::npos);
    EXPECT_EQ(t.s.player.record.handsLeft, 4);
    EXPECT_EQ(t.s.player.record.handsPlayed, 7);
    EXPECT_EQ(t.s.ending.exitReason, kExitNormal);
}

TEST_F(PokerTable, RedrawAndColourToggleKeepThePreparedHand) {
    t.random = StraightFlushDeck();
    EXPECT_EQ(play("88RA QYN"), 0);
    // One shuffle before the deal, one after it; the redraws shuffled nothing.
    EXPECT_EQ(t.random.draws, 700u);
    EXPECT_EQ(t.s.screen.displayMode, 2);
    // The template was shown three times, the counter stayed at hand 1 and level 3 came back highlighted.
    EXPECT_EQ(Count(sent(), "\x1b[6;17H01"), 3u);
    EXPECT_EQ(Count(sent(), "\x1b[6;17H02"), 1u);
    EXPECT_EQ(t.s.table.betLevel, 3);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency::fromWhole(500 - 10 + 10000));
    // Hearts are drawn in black for the monochrome caller.
    EXPECT_NE(sent().find("\x1b[0;30m\x1b[47m\x1b[4;41H2\x03"), std::string::npos);
}

// The five faces of the last deal as the caller received them.
std::string LastFaces(const std::string& out) {
    std::string faces;
    for (int col = 41; col <= 65; col += 6)
        for (int row = 4; row <= 6; ++row) {
            const std::string at = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
            const size_t p = out.rfind(at);
            faces += p == std::string::npos ? "?????" : out.substr(p + at.size(), 5);
        }
    return faces;
}

TEST(PokerTableHelp, HelpRedrawsTheTableAndKeepsThePreparedHand) {
    // Two sessions on the same numbers: one reads the help page between its two deals.
    const std::vector<double> numbers{0.11, 0.52, 0.93, 0.34, 0.75, 0.16, 0.67};
    TableSession plain, helped;
    for (TableSession* ts : {&plain, &helped}) {
        ts->t.random = ScriptedRandom(numbers);
        ts->t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.HPS");
    }
    EXPECT_EQ(plain.play(" 8 QYN"), 0);
    EXPECT_EQ(helped.play(" 8HA QYN"), 0);

    EXPECT_EQ(LastFaces(helped.sent()), LastFaces(plain.sent()));
    EXPECT_EQ(helped.t.random.draws, plain.t.random.draws);
    EXPECT_EQ(helped.t.s.player.record.monthlyScore, plain.t.s.player.record.monthlyScore);

    // After the help page: the template (with the card backs) again, counter 02, bet 5 highlighted.
    const std::string& out = helped.sent();
    const size_t help = out.find("\x1b[6;17H02");
    ASSERT_NE(help, std::string::npos);
    const size_t again = out.find("Winning Hand", help);
    ASSERT_NE(again, std::string::npos);
    const size_t counter = out.find("\x1b[6;17H02", again);
    const size_t bet = out.find("\x1b[1;31m\x1b[40m\x1b[9;13H 5", again);
    EXPECT_NE(counter, std::string::npos);
    EXPECT_NE(bet, std::string::npos);
    EXPECT_NE(out.find("\x1b[4;41H\xb1\xb1\xb1\xb1\xb1", help), std::string::npos);
    EXPECT_EQ(helped.t.s.table.betLevel, 2);
}

TEST_F(PokerTable, ABankruptCallerIsGivenFiveHundred) {
    setBankroll(0);
    later(10, " QYN");
    EXPECT_EQ(t.runToExit([&] { PlayTable(t.s); }), 0);
    EXPECT_NE(sent().find("\x1b[20;5HYou "), std::string::npos);
    EXPECT_NE(sent().find("Bankrupted "), std::string::npos);
    EXPECT_NE(sent().find("Last Time"), std::string::npos);
    EXPECT_NE(sent().find("\x1b[22;2HYou Will Be Given "), std::string::npos);
    EXPECT_NE(sent().find("500 "), std::string::npos);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency::fromWhole(499));
}

TEST_F(PokerTable, TemplateShownByTheOfferIsNotShownAgain) {
    t.s.table.templateShown = true;
    EXPECT_EQ(play("QYN"), 0);
    EXPECT_FALSE(t.s.table.templateShown);
    EXPECT_EQ(sent().find("Winning Hand"), std::string::npos);
}

}  // namespace
}  // namespace quill
