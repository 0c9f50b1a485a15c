// The setup program on the sysop's terminal: a new configuration typed in an empty game
// directory, an existing one changed, the list of BBS packages.
#include <gtest/gtest.h>

#include <filesystem>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

constexpr const char* kEsc = "\x1b";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kCtrlEnd = "\x1b[1;5F";
constexpr const char* kSaveQuestion = "Save configuration file [Y]es / [N]o ?";
constexpr const char* kFieldOneHelp = "Enter the name of your Bulletin Board System.";

DoorOptions WithArgs(std::vector<std::string> args = {"SETUP"}) {
    DoorOptions o;
    o.args = std::move(args);
    return o;
}

// Esc, the save question, Y, and the closing note; the door ends with status 0.
void SaveAndEnd(Door& d) {
    d.send(kEsc);
    ASSERT_TRUE(d.waitForTextAt(13, 21, kSaveQuestion, 20)) << d.dump();
    d.send("Y");
    ASSERT_TRUE(d.waitForText("Configuration file written.", 20)) << d.dump();
    ASSERT_TRUE(d.waitExit(20));
    EXPECT_EQ(d.exitCode(), 0);
    // The closing note stays on the sysop's own screen once the door has given it back.
    d.settle();
    EXPECT_FALSE(d.altScreen());
    EXPECT_TRUE(d.contains("    NOTE! NOTE! NOTE!")) << d.dump();
    EXPECT_TRUE(d.contains("The Configuration file just created is in standard ASCII format")) << d.dump();
}

TEST(ProgramSetup, ANewConfigurationTypedInAnEmptyFolderStartsTheDoor) {
    GameDir dir;
    std::filesystem::remove(dir.file("QUILL-DR.CFG"));
    {
        // No configuration file: the setup program starts by itself.
        Door d(dir, WithArgs({"LOCAL"}));
        ASSERT_TRUE(d.waitForTextAt(18, 17, "Configuration File Not Found, Editing New File", 30)) << d.dump();
        d.send(" ");  // cuts the pause short
        ASSERT_TRUE(d.waitForTextAt(16, 19, kFieldOneHelp, 20)) << d.dump();
        EXPECT_EQ(d.cell(2, 21).bg, 7);   // field 1 is being edited
        EXPECT_EQ(d.cell(3, 21).bg, 5);   // the others wait in magenta
        EXPECT_EQ(d.cursor(), std::make_pair(2, 21));
        d.send("Veldmark BBS\rRolan Vess\rn\r1\ry\r3\r\r");
        ASSERT_TRUE(d.waitForTextAt(15, 11, "Enter Drive & Path", 20)) << d.dump();  // field 8
        d.send("./\rbull99.asc\r");
        // Field 9 offered its name up to the "." to field 10, which starts just after it.
        ASSERT_TRUE(d.waitForTextAt(8, 32, "bull99.  ", 20)) << d.dump();
        ASSERT_TRUE(d.waitFor([&] { return d.cursor() == std::make_pair(8, 39); }, 20)) << d.dump();
        EXPECT_EQ(d.text(7, 32, 11), "BULL99.ASC ");
        d.send("ans\r40\r2\r31\rThis door dedicated by Rolan Vess");
        ASSERT_TRUE(d.waitForTextAt(11, 22, "This door dedicated by Rolan Vess", 20)) << d.dump();
        SaveAndEnd(d);
    }
    EXPECT_EQ(dir.read("QUILL-DR.CFG"),
              "1\r\nN\r\nVeldmark BBS\r\nRolan Vess\r\nDOOR.SYS\r\n./\r\nLOG\r\nBULL99.ASC\r\nBULL99.ANS\r\nPCBoard\r\n"
              "This door dedicated by Rolan Vess\r\n40\r\n2\r\n31\r\n");

    // The door starts with what was written.
    Door game(dir);
    ASSERT_TRUE(game.waitForTextAt(23, 26, kAnyKeyLine, 30)) << game.dump();
    EXPECT_EQ(game.text(25, 2, 27), "User: [ROLAN VESS ********]");
}

TEST(ProgramSetup, AnExistingConfigurationChangedAndSaved) {
    ConfigLines cfg;
    cfg.commPort = "%WCPORTID%";
    cfg.comment = "For the regulars";
    GameDir dir(cfg);
    {
        Door d(dir, WithArgs({"setup"}));
        ASSERT_TRUE(d.waitForTextAt(16, 19, kFieldOneHelp, 30)) << d.dump();
        // Every value of the file is on the form, black on magenta.
        EXPECT_EQ(d.text(2, 21, 13), "Veldmark BBS ");
        EXPECT_EQ(d.text(4, 38, 11), "%WCPORTID% ");
        EXPECT_EQ(d.text(4, 70, 1), "Y");
        EXPECT_EQ(d.text(5, 30, 8), "PCBoard ");
        EXPECT_EQ(d.text(9, 32, 2), "40");
        EXPECT_EQ(d.text(11, 22, 16), "For the regulars");
        EXPECT_EQ(d.cell(4, 38).bg, 5);
        EXPECT_EQ(d.cell(4, 38).fg, 0);
        // Up from field 1 is field 14: the comment gets a new end; then field 11's hands.
        d.send(kUp);
        ASSERT_TRUE(d.waitForTextAt(16, 27, "50 Character Comment Line", 20)) << d.dump();
        d.send("\x1b[F and friends");  // End, then typed
        d.send(kUp);
        ASSERT_TRUE(d.waitForTextAt(16, 12, "Select number 1 to 31 for Start Day", 20)) << d.dump();
        d.send(kUp);
        d.send(kUp);
        ASSERT_TRUE(d.waitForTextAt(18, 31, "Forty (40) Recommended", 20)) << d.dump();
        d.send(kCtrlEnd);
        d.send("25");
        // Field 5, the log: N.
        for (int i = 0; i < 6; ++i) d.send(kUp);
        ASSERT_TRUE(d.waitForTextAt(18, 17, "Enter 'Y' to keep log", 20)) << d.dump();
        d.send("n");
        d.send(kDown);
        ASSERT_TRUE(d.waitForTextAt(15, 21, "Select Number Of BBS Software Your Using:", 20)) << d.dump();
        SaveAndEnd(d);
    }
    ConfigLines want = cfg;
    want.keepLog = "NOLOG";
    want.handsPerDay = "25";
    want.comment = "For the regulars and friends";
    want.dropFileDir = "./";
    EXPECT_EQ(dir.read("QUILL-DR.CFG"), want.text());
}

TEST(ProgramSetup, TheBbsListFillsFieldsSixToEightAndNodeFileIsNamed) {
    GameDir dir;
    {
        Door d(dir, WithArgs({"SETUP", "NODE2.CFG"}));
        ASSERT_TRUE(d.waitForTextAt(18, 17, "Configuration File Not Found, Editing New File", 30)) << d.dump();
        d.send(" ");
        ASSERT_TRUE(d.waitForTextAt(16, 19, kFieldOneHelp, 20)) << d.dump();
        for (int i = 0; i < 5; ++i) d.send(kDown);
        ASSERT_TRUE(d.waitForTextAt(15, 21, "Select Number Of BBS Software Your Using:", 20)) << d.dump();
        EXPECT_EQ(d.text(17, 5, 16), " [1] Wildcat 3+ ");
        d.send("1\r");
        ASSERT_TRUE(d.waitForTextAt(5, 30, "Wildcat        ", 20)) << d.dump();
        ASSERT_TRUE(d.waitForTextAt(5, 62, "DOOR.SYS    ", 20)) << d.dump();
        EXPECT_EQ(d.text(6, 32, 22), "C:\\WC30\\WCWORK\\NODE1\\ ");
        d.send(kUp);
        d.send(kCtrlEnd);
        d.send("2");
        d.send(kDown);
        ASSERT_TRUE(d.waitForTextAt(5, 62, "CALLINFO.BBS", 20)) << d.dump();
        d.send(kUp);
        d.send(kCtrlEnd);
        d.send("19");  // no package: typed text stays
        d.send(kUp);
        ASSERT_TRUE(d.waitForTextAt(5, 30, "19 ", 20)) << d.dump();
        SaveAndEnd(d);
    }
    EXPECT_EQ(dir.read("NODE2.CFG"),
              "\r\n\r\n\r\n\r\nCALLINFO.BBS\r\nC:\\WC30\\WCWORK\\NODE1\\\r\nNOLOG\r\n\r\n\r\n19\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(dir.read("QUILL-DR.CFG"), ConfigLines{}.text());  // the door's own file is untouched
}

TEST(ProgramSetup, LeavingWithoutSavingWritesNothing) {
    GameDir dir;
    const std::string before = dir.read("QUILL-DR.CFG");
    Door d(dir, WithArgs());
    ASSERT_TRUE(d.waitForTextAt(16, 19, kFieldOneHelp, 30)) << d.dump();
    d.send(kCtrlEnd);
    d.send("Another Board");
    d.send(kEsc);
    ASSERT_TRUE(d.waitForTextAt(13, 21, kSaveQuestion, 20)) << d.dump();
    d.send("n");
    ASSERT_TRUE(d.waitExit(20));
    EXPECT_EQ(d.exitCode(), 0);
    EXPECT_EQ(dir.read("QUILL-DR.CFG"), before);
}

}  // namespace
}  // namespace quill::e2e
