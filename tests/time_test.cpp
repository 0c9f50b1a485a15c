// The caller's clock: the low-time warning and the end at zero, and a session across midnight.
#include <gtest/gtest.h>

#include <cstdlib>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

int StatusMinutes(const Door& d) {
    std::string t = d.text(24, 77, 4);
    size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return -1000;
    return std::atoi(t.c_str() + a);
}

TEST(ProgramTime, LowTimeWarningAtTheTableThenTimeLimitEndsTheSession) {
    ConfigLines cfg;
    cfg.handsPerDay = "5";
    GameDir dir(cfg);
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    Door d(dir, o);
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(EnterTable(d)) << d.dump();
    ASSERT_TRUE(d.waitForTextAt(6, 17, "01 OF 05", 15)) << d.dump();
    // The table clock: minutes used at row 11, minutes left at row 12, column 15.
    EXPECT_EQ(d.text(11, 15, 2), "0 ") << d.dump();
    EXPECT_EQ(d.text(12, 15, 2), "98") << d.dump();
    ASSERT_TRUE(Deal(d, 1)) << d.dump();
    const long long bankroll = Bankroll(d);

    // 95.5 minutes later 3 minutes 25 seconds are left.
    d.SetClock("2026-03-05 13:35:30");
    ASSERT_TRUE(d.waitForTextAt(23, 43, "Warning ! ", 30)) << d.dump();
    EXPECT_EQ(d.cell(23, 43).fg, 12);
    EXPECT_EQ(d.text(23, 53, 1), "3") << d.dump();
    EXPECT_EQ(d.cell(23, 53).fg, 15);
    EXPECT_TRUE(d.contains(" Minutes Remaining")) << d.dump();
    ASSERT_TRUE(d.waitFor([&] { return StatusMinutes(d) == 3; }, 15)) << d.dump();
    EXPECT_EQ(d.text(12, 15, 2), "3 ");
    // A key ends the warning's pause; the row is given back to the table.
    d.send("x");
    ASSERT_TRUE(d.waitForTextAt(23, 43, std::string(29, ' '), 20)) << d.dump();
    EXPECT_EQ(d.cell(23, 43).bg, 6);

    // Past the end of the time: the session ends and saves the record.
    d.SetClock("2026-03-05 13:40:00");
    ASSERT_TRUE(d.waitExit(60)) << d.dump();
    EXPECT_EQ(d.exitCode(), 0);
    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u) << dir.read("QUILL-DR.LOG");
    EXPECT_EQ(log.lines[2].substr(0, 10), "OUT: 13:40");
    EXPECT_EQ(log.lines[2].substr(10), " Time Limit Exceeded");
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, bankroll * 10000);
    EXPECT_EQ(players[0].handsPlayed, 2);  // the second hand was already prepared
    EXPECT_EQ(players[0].handsLeft, 3);
}

// A caller who went bankrupt last time is refilled at the table; the refill notice's pause starts
// two seconds before midnight and must end after it. Play then goes on into the new day's clock.
TEST(ProgramTime, PauseAndPlayAcrossMidnight) {
    ConfigLines cfg;
    cfg.handsPerDay = "5";
    GameDir dir(cfg);
    PlayerRow broke;
    broke.name = "ROLAN VESS";
    broke.monthlyScore = 0;
    broke.daysPlayed = 1;
    broke.handsLeft = 5;
    broke.handsPlayed = 0;
    broke.lastPlayed = "03-05-2026";
    broke.dayMarks = "OOOOX" + std::string(26, 'O');
    dir.write("QUILL-DR.DAT", EncodePlayer(broke));
    // The month's maintenance has run today: the player file stays.
    dir.write("QUILL-DR.CHP", EncodeChampion("No Champ", 0, "03-01-2026", "Nobody", 0, 5));

    DoorOptions o;
    o.startTime = "2026-03-05 23:59:00";
    Door d(dir, o);
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    d.SetClock("2026-03-05 23:59:58");
    auto refillShown = [&] { return d.text(20, 5, 24) == "You Bankrupted Last Time"; };
    ASSERT_TRUE(d.cycleUntil({"S", "1"}, refillShown, 60, 1.0)) << d.dump();
    EXPECT_EQ(d.text(22, 2, 28), "You Will Be Given 500 Today.");
    // No key now: the pause ends by the clock alone, after midnight.
    ASSERT_TRUE(d.waitFor([&] { return !refillShown(); }, 30)) << "the pause across midnight never ended" << d.dump();
    EXPECT_EQ(Bankroll(d), 500);
    ASSERT_TRUE(d.waitForTextAt(6, 17, "01 OF 05", 15)) << d.dump();

    // The time left runs on across midnight instead of jumping.
    const int minutes = StatusMinutes(d);
    EXPECT_GE(minutes, 97) << d.dump();
    EXPECT_LE(minutes, 98) << d.dump();
    ASSERT_TRUE(Deal(d, 1)) << d.dump();
    const long long bankroll = Bankroll(d);
    d.send("Q");
    ASSERT_TRUE(d.waitForTextAt(23, 43, "Quit Game", 15)) << d.dump();
    d.send("Y");
    ASSERT_TRUE(AnswerNoUntilExit(d)) << d.dump();
    EXPECT_EQ(d.exitCode(), 0);

    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[1], "IN: ROLAN VESS 23:59 03-05-2026 Local Color");
    EXPECT_EQ(log.lines[2].substr(0, 8), "OUT: 00:");
    EXPECT_EQ(log.lines[2].substr(10), " Normal Exit");
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, bankroll * 10000);
    EXPECT_EQ(players[0].lastPlayed, "03-05-2026");
    EXPECT_EQ(players[0].handsLeft, 4);
    EXPECT_EQ(players[0].handsPlayed, 2);
}

// With several nodes the time of a session started at 23:59:40 is cut to end at 23:59:55. The
// caller leaves the start-up prompt standing until after midnight; the time is still used up then,
// and the session ends at the next change of minute instead of running on for a day.
TEST(ProgramTime, MultiNodeSessionWaitingAcrossMidnightEndsAtTheCut) {
    ConfigLines cfg;
    cfg.multiNode = "Y";
    GameDir dir(cfg);
    DoorOptions o;
    o.startTime = "2026-03-05 23:59:40";
    Door d(dir, o);
    ASSERT_TRUE(d.waitForTextAt(23, 26, kAnyKeyLine, 30)) << d.dump();
    d.SetClock("2026-03-06 00:00:20");
    ASSERT_TRUE(d.pressUntil(" ", [&] { return d.text(23, 26, 29) != kAnyKeyLine; }, 30, 3)) << d.dump();
    d.SetClock("2026-03-06 00:01:30");
    ASSERT_TRUE(d.waitExit(60)) << d.dump();
    EXPECT_EQ(d.exitCode(), 0);
    EXPECT_LE(StatusMinutes(d), 0) << d.dump();
    ExpectOneLogEntry(dir, "IN: ROLAN VESS 23:59 03-05-2026 Local Color", "OUT: 00:0", "Time Limit Exceeded");
}

}  // namespace
}  // namespace quill::e2e
