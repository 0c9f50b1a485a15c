// The player data editor on the sysop's terminal: the list of a 15-record player file scrolled,
// a score changed and saved in place.
#include <gtest/gtest.h>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

constexpr const char* kDown = "\x1b[B";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kCtrlEnd = "\x1b[1;5F";

PlayerRow Player(int n) {
    PlayerRow p;
    p.name = "PLAYER " + std::to_string(n);
    p.monthlyScore = 100LL * n * 10000;
    p.daysPlayed = 3;
    p.handsLeft = 5;
    p.handsPlayed = 35;
    p.lastPlayed = "03-05-2026";
    p.dayMarks = "OOOOXOOOOOOOOOOOOOOOOOOOOOOOOOO";
    return p;
}

DoorOptions Edit() {
    DoorOptions o;
    o.args = {"EDIT"};
    return o;
}

TEST(ProgramEditor, ScrollsFifteenRecordsAndSavesAChangedScore) {
    GameDir dir;
    std::string file;
    for (int n = 1; n <= 15; ++n) file += EncodePlayer(Player(n));
    dir.write("QUILL-DR.DAT", file);

    Door d(dir, Edit());
    ASSERT_TRUE(d.waitForTextAt(8, 26, "PLAYER 1 ", 30)) << d.dump();
    EXPECT_EQ(d.text(17, 26, 10), "PLAYER 10 ");
    EXPECT_EQ(d.cell(8, 26).bg, 7);  // record 1 is selected
    d.send(kUp);                     // nothing above record 1
    for (int i = 0; i < 10; ++i) d.send(kDown);
    ASSERT_TRUE(d.waitFor([&] { return d.text(17, 26, 10) == "PLAYER 11 " && d.cell(17, 26).bg == 7; }, 20))
        << d.dump();
    EXPECT_EQ(d.text(8, 26, 9), "PLAYER 2 ");
    EXPECT_EQ(d.cell(16, 26).bg, 0);

    d.send("\r");
    ASSERT_TRUE(d.waitForTextAt(5, 34, "PLAYER 11", 20)) << d.dump();
    EXPECT_EQ(d.text(6, 34, 5), "1100 ");
    EXPECT_EQ(d.text(15, 34, 31), "OOOOXOOOOOOOOOOOOOOOOOOOOOOOOOO");
    d.send(kDown);
    ASSERT_TRUE(d.waitForText("This is the total Monthly Score.", 20)) << d.dump();
    d.send(kCtrlEnd);
    d.send("4321.25");  // the "." is no digit: 432125
    d.send("\x1b");
    ASSERT_TRUE(d.waitForText("Leave this record", 20)) << d.dump();
    d.send("\x1b");
    // Back on the list, at record 1.
    ASSERT_TRUE(d.waitFor([&] { return d.text(8, 26, 9) == "PLAYER 1 " && d.cell(8, 26).bg == 7; }, 20)) << d.dump();
    d.send("\x1b");
    ASSERT_TRUE(d.waitExit(20));
    EXPECT_EQ(d.exitCode(), 0);

    std::string want = file;
    PlayerRow changed = Player(11);
    changed.monthlyScore = 432125LL * 10000;
    want.replace(10 * 93, 93, EncodePlayer(changed));
    EXPECT_EQ(dir.read("QUILL-DR.DAT"), want);
}

TEST(ProgramEditor, AnEmptyPlayerFileHasNoRecordsToEdit) {
    GameDir dir;
    Door d(dir, Edit());
    ASSERT_TRUE(d.waitExit(30));
    EXPECT_EQ(d.exitCode(), 0);
    // Row 1 of the last picture: handing the terminal back scrolls it into the scroll-back.
    EXPECT_NE(d.output().find("No Records To Edit..."), std::string::npos) << d.dump();
    EXPECT_FALSE(dir.exists("QUILL-DR.DAT"));
}

}  // namespace
}  // namespace quill::e2e
