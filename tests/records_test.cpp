// What a session leaves in the game's data files: the champion file and the month rollover.
#include <gtest/gtest.h>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

struct ChampionRow {
    std::string lastMonthName, monthDate, allTimeName;
    int64_t lastMonthScore = 0, allTimeScore = 0;
    int maintenanceDay = 0;
};

std::string Strip(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

ChampionRow ReadChampion(const GameDir& dir) {
    const std::string b = dir.read("QUILL-DR.CHP");
    ChampionRow c;
    if (b.size() < 90) return c;
    auto le64 = [&](size_t at) {
        uint64_t v = 0;
        for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
        return static_cast<int64_t>(v);
    };
    c.lastMonthName = Strip(b.substr(0, 30));
    c.lastMonthScore = le64(30);
    c.monthDate = b.substr(38, 10);
    c.allTimeName = Strip(b.substr(50, 30));
    c.allTimeScore = le64(80);
    c.maintenanceDay = static_cast<uint8_t>(b[88]) | (static_cast<uint8_t>(b[89]) << 8);
    return c;
}

// Start-up, then "4" "Y" at the main menu: the session ends before any play.
void QuitAtMenu(const GameDir& dir) {
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    Door d(dir, o);
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(d.cycleUntil({"S", "4", "Y"}, [&] { return d.exited(); }, 60, 1.0)) << d.dump();
    ASSERT_TRUE(d.waitExit(30));
    EXPECT_EQ(d.exitCode(), 0);
}

PlayerRow Player(const std::string& name, int64_t money) {
    PlayerRow p;
    p.name = name;
    p.monthlyScore = money * 10000;
    p.daysPlayed = 3;
    p.handsLeft = 0;
    p.handsPlayed = 40;
    p.lastPlayed = "02-20-2026";
    p.dayMarks = std::string(19, 'O') + "X" + std::string(11, 'O');
    return p;
}

TEST(ProgramRecords, FirstSessionEverCreatesTheChampionFileAndTheCallersRecord) {
    ConfigLines cfg;
    cfg.handsPerDay = "12";
    GameDir dir(cfg);
    dir.write("QUILL-DR.DAT", EncodePlayer(Player("OLD TIMER", 900)));  // without a champion file it goes
    QuitAtMenu(dir);

    ChampionRow c = ReadChampion(dir);
    EXPECT_EQ(c.lastMonthName, "No Champ");
    EXPECT_EQ(c.lastMonthScore, 0);
    EXPECT_EQ(c.monthDate, "03-01-2026");
    EXPECT_EQ(c.allTimeName, "Nobody");
    EXPECT_EQ(c.allTimeScore, 0);
    EXPECT_EQ(c.maintenanceDay, 5);

    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "ROLAN VESS");
    EXPECT_EQ(players[0].monthlyScore, 500 * 10000LL);
    EXPECT_EQ(players[0].daysPlayed, 1);
    EXPECT_EQ(players[0].handsLeft, 12);
    EXPECT_EQ(players[0].handsPlayed, 0);
    EXPECT_EQ(players[0].lastPlayed, "03-05-2026");
    EXPECT_EQ(players[0].dayMarks, "OOOOX" + std::string(26, 'O'));
}

TEST(ProgramRecords, FirstSessionOfANewMonthNamesLastMonthsChampionAndStartsAfresh) {
    GameDir dir;
    std::string file = EncodePlayer(Player("ALICE", 1234)) + EncodePlayer(Player("BOB", 2000)) +
                       EncodePlayer(Player("CAROL", 2000)) + EncodePlayer(Player("ROLAN VESS", 80));
    dir.write("QUILL-DR.DAT", file);
    dir.write("QUILL-DR.CHP", EncodeChampion("DAVE", 700, "02-01-2026", "EVE", 5000, 27));
    QuitAtMenu(dir);

    ChampionRow c = ReadChampion(dir);
    EXPECT_EQ(c.lastMonthName, "BOB");  // first of the two highest
    EXPECT_EQ(c.lastMonthScore, 2000 * 10000LL);
    EXPECT_EQ(c.monthDate, "03-05-2026");
    EXPECT_EQ(c.allTimeName, "EVE");
    EXPECT_EQ(c.allTimeScore, 5000 * 10000LL);
    EXPECT_EQ(c.maintenanceDay, 5);

    // The old month's records are gone; the caller starts the month with 500.
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "ROLAN VESS");
    EXPECT_EQ(players[0].monthlyScore, 500 * 10000LL);
    EXPECT_EQ(players[0].daysPlayed, 1);
}

TEST(ProgramRecords, ANewDayOfTheSameMonthKeepsTheMoneyAndCountsTheDay) {
    GameDir dir;
    PlayerRow me = Player("ROLAN VESS", 777);
    me.lastPlayed = "03-02-2026";
    me.dayMarks = "OX" + std::string(29, 'O');
    me.daysPlayed = 1;
    me.extraDaysToday = 1;
    dir.write("QUILL-DR.DAT", EncodePlayer(Player("ALICE", 1234)) + EncodePlayer(me));
    dir.write("QUILL-DR.CHP", EncodeChampion("DAVE", 700, "03-01-2026", "EVE", 5000, 2));
    QuitAtMenu(dir);

    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].monthlyScore, 1234 * 10000LL);  // another caller's record is untouched
    const PlayerRow& p = players[1];
    EXPECT_EQ(p.monthlyScore, 777 * 10000LL);
    EXPECT_EQ(p.daysPlayed, 2);
    EXPECT_EQ(p.handsLeft, 40);
    EXPECT_EQ(p.handsPlayed, 0);
    EXPECT_EQ(p.extraDaysToday, 0);
    EXPECT_EQ(p.lastPlayed, "03-05-2026");
    EXPECT_EQ(p.dayMarks, "OXOOX" + std::string(26, 'O'));
    ChampionRow c = ReadChampion(dir);
    EXPECT_EQ(c.maintenanceDay, 5);
    EXPECT_EQ(c.lastMonthName, "DAVE");
    EXPECT_EQ(c.monthDate, "03-01-2026");
}

// Several nodes: an interlock file left by a node that went down in the middle of a maintenance.
// Nobody holds it, so the session takes it over and closes the month, instead of waiting and
// going back to the BBS with "Maintenance Interlock Time-Out".
TEST(ProgramRecords, AnInterlockLeftByANodeThatWentDownIsTakenOver) {
    ConfigLines cfg;
    cfg.multiNode = "Y";
    GameDir dir(cfg);
    dir.write("QUILL-DR.DAT", EncodePlayer(Player("ALICE", 1234)));
    dir.write("QUILL-DR.CHP", EncodeChampion("DAVE", 700, "02-01-2026", "EVE", 5000, 27));
    dir.write("QUILL-DR.TMP", "Temp File For Multi-Node Maintenance.\r\n");
    QuitAtMenu(dir);

    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[2].substr(10), " Quit Before Playing");
    ChampionRow c = ReadChampion(dir);
    EXPECT_EQ(c.lastMonthName, "ALICE");
    EXPECT_EQ(c.monthDate, "03-05-2026");
    EXPECT_FALSE(dir.exists("QUILL-DR.TMP"));
}

// A node whose clock is behind finds the files in a later month (another node, its clock right,
// has begun April): it never rolls April back to March, and April's callers keep their records.
TEST(ProgramRecords, AClockBehindTheOtherNodesNeverRollsTheMonthBack) {
    ConfigLines cfg;
    cfg.multiNode = "Y";
    GameDir dir(cfg);
    PlayerRow alice = Player("ALICE", 1234);
    alice.lastPlayed = "04-01-2026";
    dir.write("QUILL-DR.DAT", EncodePlayer(alice));
    const std::string april = EncodeChampion("DAVE", 700, "04-01-2026", "EVE", 5000, 1);
    dir.write("QUILL-DR.CHP", april);
    QuitAtMenu(dir);  // on 5 March

    EXPECT_EQ(dir.read("QUILL-DR.CHP"), april);
    auto players = ReadPlayerFile(dir);
    ASSERT_GE(players.size(), 1u);
    EXPECT_EQ(players[0].name, "ALICE");
    EXPECT_EQ(players[0].monthlyScore, 1234 * 10000LL);
}

}  // namespace
}  // namespace quill::e2e
