// The sysop's terminal itself: its cursor, its size, and what it is left as when the door ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

bool Blank(const std::string& row) { return row.find_first_not_of(' ') == std::string::npos; }

// The sysop's status lines, as they stand at the bottom of a terminal of `rows` rows.
bool StatusLinesAt(const Door& d, int rows) {
    return d.text(rows - 1, 1, 12) == " Baud: Local" && d.text(rows, 1, 8) == " User: [" &&
           d.text(rows, 71, 9) == "[F10]=BBS" && d.cell(rows - 1, 1).bg == 7 && d.cell(rows, 80).bg == 7;
}

// On 80 x 24 the status lines stand whole on the last two rows, and the 22 rows above them are the
// game's 23 rows without one that is blank: nothing of the game is lost.
TEST(ProgramSysopScreen, TwentyFourRowsShowTheGameAndBothStatusLines) {
    GameDir fullDir, shortDir;
    DoorOptions o = AtNoon();
    Door full(fullDir, o);
    o.rows = 24;
    Door small(shortDir, o);
    // The rows move on the shorter terminal: the way to the table goes by what is on the screen.
    for (Door* d : {&full, &small}) {
        ASSERT_TRUE(d->waitForText(kAnyKeyLine, 30)) << d->dump();
        ASSERT_TRUE(d->pressUntil(" ", [&] { return !d->contains(kAnyKeyLine); }, 30, 3)) << d->dump();
        ASSERT_TRUE(d->cycleUntil({"S", "1"}, [&] { return d->contains("Hand: 01 OF 40"); }, 60)) << d->dump();
        d->F2();
        d->AltK();
    }
    ASSERT_TRUE(full.waitFor([&] { return full.text(24, 64, 6) == "      " && full.text(24, 77, 3) == " 97"; }, 20))
        << full.dump();
    ASSERT_TRUE(small.waitFor([&] { return small.text(23, 64, 6) == "      " && small.text(23, 77, 3) == " 97"; }, 20))
        << small.dump();

    EXPECT_TRUE(StatusLinesAt(small, 24)) << small.dump();
    EXPECT_EQ(small.row(23), full.row(24));
    EXPECT_EQ(small.row(24), full.row(25));
    int leftOut = 0;
    for (int r = 1, t = 1; r <= 23; ++r) {
        if (leftOut == 0 && small.row(t) != full.row(r) && Blank(full.row(r))) {
            leftOut = r;
            continue;
        }
        ASSERT_EQ(small.row(t), full.row(r)) << "row " << r << small.dump() << full.dump();
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(small.cell(t, c).bg, full.cell(r, c).bg) << r << "," << c;
        ++t;
    }
    EXPECT_NE(leftOut, 0) << "the game's rows should not all fit";
}

// The view follows the terminal's size: 24 rows, too small for the game, then larger than needed.
TEST(ProgramSysopScreen, ViewFollowsAResize) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(EnterTable(d)) << d.dump();
    ASSERT_TRUE(StatusLinesAt(d, 25)) << d.dump();

    d.resize(24, 80);
    ASSERT_TRUE(d.waitFor([&] { return StatusLinesAt(d, 24); }, 20)) << d.dump();
    EXPECT_EQ(d.text(22, 65, 7), "\x06 \x03 \x04 \x05") << d.dump();  // the table's last row
    EXPECT_EQ(d.text(1, 3, 1), "\x03");                               // and its first

    d.resize(12, 40);
    ASSERT_TRUE(d.waitForText("80 columns and 24 rows", 20)) << d.dump();
    EXPECT_FALSE(d.contains("Baud"));
    EXPECT_FALSE(d.contains("Bankroll"));

    d.resize(30, 100);
    ASSERT_TRUE(d.waitFor([&] { return StatusLinesAt(d, 25); }, 20)) << d.dump();
    EXPECT_TRUE(TableShown(d)) << d.dump();
    for (int r = 26; r <= 30; ++r) EXPECT_TRUE(Blank(d.text(r, 1, 100))) << d.dump();
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(Blank(d.text(r, 81, 20))) << d.dump();
    EXPECT_FALSE(d.contains("80 columns and 24 rows"));
    // The game went on meanwhile: a deal is still taken.
    ASSERT_TRUE(Deal(d, 1)) << d.dump();
}

// However the door ends, the sysop's terminal is given back as it was: the shell's lines, the
// cursor under them and visible, the line discipline's modes.
TEST(ProgramSysopScreen, TerminalIsGivenBackOnEveryWayOut) {
    struct Case {
        const char* name;
        std::function<void(Door&, GameDir&)> end;
        int exitCode;
        std::string stderrLine = "";  // what the door says on standard error once the terminal is back
    };
    const std::string shell = "rolan@veldmark:~/doors/quill$ ./quill-dr LOCAL";
    const Case cases[] = {
        {"quit at the menu", [](Door& d, GameDir&) { d.cycleUntil({"4", "Y"}, [&] { return d.exited(); }, 30); }, 0},
        {"sent back with F10", [](Door& d, GameDir&) { d.F10(); }, 0},
        {"run-time error (the instructions are missing)",
         [](Door& d, GameDir& dir) {
             std::remove(dir.file("QUILL-DR.HPS").c_str());
             d.cycleUntil({"3", " "}, [&] { return d.exited(); }, 30);
         },
         1, "quill-dr: File not found (error 53): QUILL-DR.HPS"},
        {"SIGTERM", [](Door& d, GameDir&) { kill(d.pid(), SIGTERM); }, 0},
        {"a fatal signal (SIGUSR1)", [](Door& d, GameDir&) { kill(d.pid(), SIGUSR1); }, 128 + SIGUSR1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        DoorOptions o = AtNoon();
        o.shellScreen = shell + "\r\n";
        Door d(dir, o);
        ASSERT_TRUE(PassAnyKey(d)) << d.dump();
        ASSERT_TRUE(d.cycleUntil({"S"}, [&] { return MenuShown(d); }, 60)) << d.dump();
        termios before{};
        ASSERT_TRUE(d.terminalModes(before));
        EXPECT_FALSE(before.c_lflag & ICANON);  // the door's raw mode
        c.end(d, dir);
        ASSERT_TRUE(d.waitExit(30)) << d.dump();
        EXPECT_EQ(d.exitCode(), c.exitCode);
        EXPECT_FALSE(d.altScreen());
        EXPECT_EQ(d.row(1), shell + std::string(80 - shell.size(), ' ')) << d.dump();
        int next = 2;
        if (!c.stderrLine.empty()) {
            EXPECT_EQ(d.row(2), c.stderrLine + std::string(80 - c.stderrLine.size(), ' ')) << d.dump();
            next = 3;
        }
        for (int r = next; r <= 25; ++r) EXPECT_TRUE(Blank(d.row(r))) << d.dump();
        EXPECT_EQ(d.cursor(), std::make_pair(next, 1));
        EXPECT_TRUE(d.cursorVisible());
        termios after{};
        ASSERT_TRUE(d.terminalModes(after));
        EXPECT_TRUE(after.c_lflag & ICANON);
        EXPECT_TRUE(after.c_lflag & ECHO);
        EXPECT_TRUE(after.c_iflag & ICRNL);
    }
}

}  // namespace
}  // namespace quill::e2e
