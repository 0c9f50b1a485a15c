// The sysop's keys on the local console: time up and down, keyboard indicator, chat, back to BBS.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

DoorOptions AtNoon() {
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    return o;
}

int StatusMinutes(const Door& d) {
    std::string t = d.text(24, 77, 4);
    size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return -1000;
    return std::atoi(t.c_str() + a);
}

TEST(ProgramKeys, TimeKeysMoveTheStatusMinutes) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(d.waitForTextAt(23, 26, kAnyKeyLine, 30)) << d.dump();
    ASSERT_TRUE(d.waitForTextAt(24, 77, " 98", 10)) << d.dump();

    // 98 minutes 55 seconds: F1 may not pass 98 minutes, so it changes nothing yet.
    d.F2();
    ASSERT_TRUE(d.waitFor([&] { return StatusMinutes(d) == 97; }, 15)) << d.dump();
    d.F2();
    ASSERT_TRUE(d.waitFor([&] { return StatusMinutes(d) == 96; }, 15)) << d.dump();
    d.F1();
    ASSERT_TRUE(d.waitFor([&] { return StatusMinutes(d) == 97; }, 15)) << d.dump();
    d.F1();
    ASSERT_TRUE(d.waitFor([&] { return StatusMinutes(d) == 98; }, 15)) << d.dump();
    d.F1();  // at the ceiling: nothing changes
    d.AltK();  // a key that answers at once, as a marker that F1 has been handled
    ASSERT_TRUE(d.waitForTextAt(24, 64, "      ", 15)) << d.dump();
    EXPECT_EQ(StatusMinutes(d), 98) << d.dump();
    // The prompt is still waiting after all of it.
    EXPECT_EQ(d.text(23, 26, 29), kAnyKeyLine);
    EXPECT_FALSE(d.exited());
}

TEST(ProgramKeys, AltKTogglesTheKeyboardIndicator) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(d.waitForTextAt(23, 26, kAnyKeyLine, 30)) << d.dump();
    ASSERT_EQ(d.text(24, 64, 6), "KeyBrd") << d.dump();
    d.AltK();
    ASSERT_TRUE(d.waitForTextAt(24, 64, "      ", 15)) << d.dump();
    EXPECT_EQ(d.cell(24, 64).bg, 7);  // the blanks keep the status colours
    d.AltK();
    ASSERT_TRUE(d.waitForTextAt(24, 64, "KeyBrd", 15)) << d.dump();
    EXPECT_EQ(d.cell(24, 64).fg, 0);
    EXPECT_EQ(d.cell(24, 64).bg, 7);
    // The cursor goes back to the game's rows, not the status area.
    EXPECT_LE(d.cursor().first, 23);
}

TEST(ProgramKeys, ChatShowsSysopTypingAndEscRestoresTheScreen) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(d.waitForTextAt(23, 26, kAnyKeyLine, 30)) << d.dump();

    // The window covers rows 6-16, columns 17-64: remember them.
    std::array<std::array<Cell, 48>, 11> before{};
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 48; ++c) before[r][c] = d.cell(6 + r, 17 + c);
    auto restored = [&] {
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 48; ++c) {
                Cell now = d.cell(6 + r, 17 + c);
                const Cell& was = before[r][c];
                if (now.ch != was.ch || (now.ch != ' ' && now.fg != was.fg) || now.bg != was.bg) return false;
            }
        return true;
    };

    d.F7();
    ASSERT_TRUE(d.waitFor([&] { return !restored(); }, 15)) << "the chat window did not appear" << d.dump();
    d.send("Hi there");
    ASSERT_TRUE(d.waitForTextAt(7, 20, "Hi there", 15)) << d.dump();
    EXPECT_EQ(d.cell(7, 20).fg, 14);  // the sysop writes in yellow on black
    EXPECT_EQ(d.cell(7, 20).bg, 0);
    // Enter moves to the next line of the sysop's area; backspace takes back a character.
    d.send("\rab\b");
    ASSERT_TRUE(d.waitForTextAt(8, 20, "a ", 15)) << d.dump();

    d.send("\x1b");
    ASSERT_TRUE(d.waitFor(restored, 15)) << "the screen under the window was not restored" << d.dump();
    // The interrupted prompt still waits and still takes its key.
    EXPECT_EQ(d.text(23, 26, 29), kAnyKeyLine);
    EXPECT_FALSE(d.exited());
    ASSERT_TRUE(d.pressUntil(" ", [&] { return d.text(23, 26, 29) != kAnyKeyLine; }, 30, 3)) << d.dump();
}

TEST(ProgramKeys, F10SendsTheCallerBackWithTheLogLine) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(d.waitForTextAt(23, 26, kAnyKeyLine, 30)) << d.dump();
    d.F10();
    ASSERT_TRUE(d.waitExit(30)) << d.dump();
    EXPECT_EQ(d.exitCode(), 0);
    ExpectOneLogEntry(dir, "IN: ROLAN VESS 12:00 03-05-2026 Local Color", "OUT: 12:", "Forced Off By Sysop");
}

TEST(ProgramKeys, F10AtTheTableDoesNotSaveTheRecord) {
    ConfigLines cfg;
    cfg.handsPerDay = "5";
    GameDir dir(cfg);
    Door d(dir, AtNoon());
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(EnterTable(d)) << d.dump();
    ASSERT_EQ(HandCounter(d), "01 OF 05") << d.dump();
    ASSERT_TRUE(Deal(d, 1)) << d.dump();
    d.F10();
    ASSERT_TRUE(d.waitExit(30)) << d.dump();
    EXPECT_EQ(d.exitCode(), 0);
    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[2].substr(10), " Forced Off By Sysop");
    // The record was written when it was created; what the hands changed is not saved on this path.
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, 500 * 10000LL);
    EXPECT_EQ(players[0].handsLeft, 5);
    EXPECT_EQ(players[0].handsPlayed, 0);
}

}  // namespace
}  // namespace quill::e2e
