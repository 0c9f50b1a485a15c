// The sysop's terminal itself: its cursor, its size, and what it is left as when the door ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

DoorOptions AtNoon() {
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    return o;
}

bool MenuShown(const Door& d) { return d.contains("Your choice [1 2 3 4 A]:"); }

// Away from the table the minute's update of the status line puts the sysop's cursor back, visible,
// where it was: at the menu's prompt.
TEST(ProgramSysopScreen, CursorIsVisibleAtThePromptAfterAMinuteUpdate) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(d.cycleUntil({"S"}, [&] { return MenuShown(d); }, 60)) << d.dump();
    const auto prompt = d.cursor();
    d.SetClock("2026-03-05 12:01:30");
    ASSERT_TRUE(d.waitForTextAt(24, 77, " 97", 20)) << d.dump();
    EXPECT_TRUE(d.cursorVisible());
    EXPECT_EQ(d.cursor(), prompt);
    EXPECT_EQ(prompt.first, 21) << d.dump();
}

// The sysop's terminal goes away without a hang-up signal (it was not the door's controlling
// terminal): the end of its input is a dropped carrier. The door ends at once and saves the record.
TEST(ProgramSysopScreen, TerminalGoneWithoutASignalEndsLikeADroppedCarrier) {
    ConfigLines cfg;
    cfg.handsPerDay = "5";
    GameDir dir(cfg);
    DoorOptions o = AtNoon();
    o.controllingTerminal = false;
    Door d(dir, o);
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(EnterTable(d)) << d.dump();
    ASSERT_TRUE(Deal(d, 1)) << d.dump();
    const long long bankroll = Bankroll(d);
    d.hangUp();
    ASSERT_TRUE(d.waitExit(30)) << "the door went on without its terminal";
    EXPECT_EQ(d.exitCode(), 0);
    ExpectOneLogEntry(dir, "IN: ROLAN VESS 12:00 03-05-2026 Local Color", "OUT: 12:", "Carrier Dropped");
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, bankroll * 10000);
    EXPECT_EQ(players[0].handsPlayed, 2);  // the second hand was already prepared
    EXPECT_EQ(players[0].handsLeft, 3);
}

}  // namespace
}  // namespace quill::e2e
