// A local session from start-up to the first prompt, and the ways out before play.
#include <gtest/gtest.h>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

DoorOptions AtNoon() {
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    return o;
}

TEST(ProgramStartup, StatusLinesAndAnyKeyLineInColour) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(d.waitForTextAt(23, 26, kAnyKeyLine, 30)) << d.dump();
    ASSERT_TRUE(d.waitForTextAt(24, 77, " 98", 10)) << d.dump();

    // The sysop's status area: black on grey, never part of the game's rows.
    EXPECT_EQ(d.text(24, 2, 11), "Baud: Local") << d.dump();
    EXPECT_EQ(d.text(24, 31, 16), "Quillon Draw 1.1");
    EXPECT_EQ(d.text(24, 64, 6), "KeyBrd");  // a local session turns it on
    EXPECT_EQ(d.text(24, 72, 5), "Time:");
    EXPECT_EQ(d.text(25, 2, 27), "User: [ROLAN VESS ********]");
    EXPECT_EQ(d.text(25, 31, 11), "[F1]=TimeUp");
    EXPECT_EQ(d.text(25, 45, 11), "[F2]=TimeDn");
    EXPECT_EQ(d.text(25, 59, 9), "[F7]=Chat");
    EXPECT_EQ(d.text(25, 71, 9), "[F10]=BBS");
    for (int col : {2, 31, 40, 72}) EXPECT_EQ(d.cell(24, col).fg, 0) << "row 24 col " << col;
    for (int col : {2, 31, 45, 71}) EXPECT_EQ(d.cell(25, col).fg, 0) << "row 25 col " << col;
    for (int col : {1, 2, 31, 40, 80}) {
        EXPECT_EQ(d.cell(24, col).bg, 7) << "row 24 col " << col;
        EXPECT_EQ(d.cell(25, col).bg, 7) << "row 25 col " << col;
    }

    // The greeting (message 1) fills part of the game's rows above the prompt.
    bool greeting = false;
    for (int r = 1; r <= 22; ++r) greeting = greeting || d.row(r).find_first_not_of(' ') != std::string::npos;
    EXPECT_TRUE(greeting) << d.dump();

    // "* Press Any Key to continue *": yellow stars and "Any Key", white words.
    struct Piece {
        int col;
        int fg;
    };
    for (Piece p : {Piece{26, 14}, Piece{28, 15}, Piece{34, 14}, Piece{42, 15}, Piece{54, 14}}) {
        EXPECT_EQ(d.cell(23, p.col).fg, p.fg) << "row 23 col " << p.col << d.dump();
    }
}

TEST(ProgramStartup, MonochromeConsoleAsksForColourAndAbortEndsWithLog) {
    GameDir dir;
    DoorOptions o = AtNoon();
    o.noColor = true;
    Door d(dir, o);
    // Message 9 asks for the display instead of the any-key line; "A" aborts the game.
    ASSERT_TRUE(d.waitForTextAt(24, 2, "Baud: Local", 30)) << d.dump();
    EXPECT_TRUE(d.pressUntil("A", [&] { return d.exited(); }, 60, 3)) << d.dump();
    ASSERT_TRUE(d.waitExit(30));
    EXPECT_EQ(d.exitCode(), 0);
    EXPECT_FALSE(d.contains(kAnyKeyLine));

    ExpectOneLogEntry(dir, "IN: ROLAN VESS 12:00 03-05-2026 Local Mono", "OUT: ", "None ANSI - Aborted Game");
}

TEST(ProgramStartup, ColourAnswerLeadsToThePlayAndQuitAtMenuIsLogged) {
    GameDir dir;
    DoorOptions o = AtNoon();
    o.noColor = true;
    Door d(dir, o);
    ASSERT_TRUE(d.waitForTextAt(24, 2, "Baud: Local", 30)) << d.dump();
    // "C" answers the colour question; "S" stops the art; "4" asks to quit; "Y" leaves.
    d.send("C");
    EXPECT_TRUE(d.cycleUntil({"S", "4", "Y"}, [&] { return d.exited(); }, 60, 1.0)) << d.dump();
    ASSERT_TRUE(d.waitExit(30));
    EXPECT_EQ(d.exitCode(), 0);
    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u) << dir.read("QUILL-DR.LOG");
    // The entry line is built before the answer: still "Mono".
    EXPECT_EQ(log.lines[1], "IN: ROLAN VESS 12:00 03-05-2026 Local Mono");
    EXPECT_EQ(log.lines[2].substr(10), " Quit Before Playing");
}

TEST(ProgramStartup, QuitAtMainMenuEndsCleanlyWithThreeLogLines) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    EXPECT_TRUE(d.cycleUntil({"S", "4", "Y"}, [&] { return d.exited(); }, 60, 1.0)) << d.dump();
    ASSERT_TRUE(d.waitExit(30));
    EXPECT_EQ(d.exitCode(), 0);

    ExpectOneLogEntry(dir, "IN: ROLAN VESS 12:00 03-05-2026 Local Color", "OUT: 12:", "Quit Before Playing");
    // No "Updating Records" on this path.
    EXPECT_FALSE(d.contains("Updating"));

    // A second session appends its own entry after the first.
    {
        Door again(dir, AtNoon());
        ASSERT_TRUE(PassAnyKey(again)) << again.dump();
        EXPECT_TRUE(again.cycleUntil({"S", "4", "Y"}, [&] { return again.exited(); }, 60, 1.0)) << again.dump();
        ASSERT_TRUE(again.waitExit(30));
    }
    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 6u) << dir.read("QUILL-DR.LOG");
    EXPECT_EQ(log.lines[3], std::string(58, '='));
    EXPECT_EQ(log.lines[5].substr(10), " Quit Before Playing");
}

TEST(ProgramStartup, NoLogSettingWritesNoLog) {
    ConfigLines cfg;
    cfg.keepLog = "NOLOG";
    GameDir dir(cfg);
    Door d(dir, AtNoon());
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    EXPECT_TRUE(d.cycleUntil({"S", "4", "Y"}, [&] { return d.exited(); }, 60, 1.0)) << d.dump();
    ASSERT_TRUE(d.waitExit(30));
    EXPECT_EQ(d.exitCode(), 0);
    EXPECT_FALSE(dir.exists("QUILL-DR.LOG"));
}

}  // namespace
}  // namespace quill::e2e
