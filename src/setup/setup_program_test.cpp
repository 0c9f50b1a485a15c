/*
 * Tests SetupForm and RunSetup by scheduling keys on a fake clock, running the form until it
 * exits, and then checking the exit code, the configuration file written, the screen rows and cell
 * attributes, and the keys left unread. kSample is a complete file that several cases start from.
 * Sysop schedules batches of keys, Install puts the game's library in the session's directory
 * before each run, and RunForm returns the code the run ended with. The cases cover a new file, an
 * existing file, the save question, short files and over-long values, pastes, a path that cannot
 * be written, name case, and a missing sysop terminal.
 */
#include "setup/setup_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/errors.h"
#include "platform/keyboard.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

// Fourteen values, each ended by CRLF; a form saved without edits must reproduce them byte for
// byte.
const std::string kSample =
    "1\r\nN\r\nVeldmark BBS\r\nRolan Vess\r\nDOOR.SYS\r\nC:\\BBS\\\r\nLOG\r\nC:\\BBS\\BULLETIN\\BULL99.ASC\r\n"
    "C:\\BBS\\BULLETIN\\BULL99.ANS\r\nPCBoard\r\nThis door dedicated by Rolan Vess\r\n40\r\n2\r\n31\r\n";

// The two-byte form of an extended key, NUL then scan code, which ConsoleKeyCode reads as
// kExtendedKey + scan code; Ext(117) becomes 256 + 117, kKeyCtrlEnd.
std::string Ext(unsigned char scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// The sysop at the keyboard: each batch of keys is pressed a second after the one before, so that
// the keys of a batch are there together (type-ahead) and a question flushes only what came before.
struct Sysop {
    TestSession& t;
    // The fake-clock time of the current batch; it starts at the session's time, so the first
    // then() lands one second into the run.
    double at;
    explicit Sysop(TestSession& session) : t(session), at(session.clock.absolute()) {}
    // Every character of a batch is pressed at the same instant; then("") presses nothing and only
    // opens a new batch a second later.
    Sysop& then(const std::string& keys) {
        at += 1;
        for (char c : keys) t.keyboard.pressAt(at, std::string(1, c));
        return *this;
    }
    // Does not advance `at`: the extended key joins the current batch, so a then("") first gives
    // it a time of its own.
    Sysop& key(unsigned char scanCode) {
        t.keyboard.pressAt(at, Ext(scanCode));
        return *this;
    }
};

void Install(TestSession& t) { t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB"); }

// Runs the form through runToExit and returns the exit code; most cases use the default file name.
int RunForm(TestSession& t, const std::string& name = "QUILL-DR.CFG") {
    return t.runToExit([&] { SetupForm(t.s, name); });
}

// With no file the form first shows a notice, and the first batch ends its pause; after that the
// fields are typed in order in one batch.
TEST(SetupProgram, ANewFileTypedFieldByField) {
    TestSession t;
    Install(t);
    Sysop(t)
        .then("x")  // cuts the notice's pause short
        .then("Veldmark BBS\rRolan Vess\rn\r1\ry\r3\r\rc:\\bbs\rc:\\bbs\\bulletin\\bull99.asc\r"
              "ans\r40\r2\r31\rThis door dedicated by Rolan Vess\x1b")
        .then("Y");
    // The expected file shows lower-case entries saved in capitals and c:\bbs saved with a
    // trailing backslash.
    EXPECT_EQ(RunForm(t), 0);
    EXPECT_EQ(
        t.dir.read("QUILL-DR.CFG"),
        "1\r\nN\r\nVeldmark BBS\r\nRolan Vess\r\nDOOR.SYS\r\nC:\\BBS\\\r\nLOG\r\nC:\\BBS\\BULLETIN\\BULL99.ASC\r\n"
        "C:\\BBS\\BULLETIN\\BULL99.ANS\r\nPCBoard\r\nThis door dedicated by Rolan Vess\r\n40\r\n2\r\n31\r\n");
    // The closing note on a cleared screen.
    EXPECT_EQ(t.row(2).substr(0, 16), "    NOTE! NOTE! ");
    EXPECT_EQ(t.row(5).substr(0, 40), "       and may be edited with any word p");
    // A blank row 12 shows the form was cleared before the note was drawn.
    EXPECT_EQ(t.row(12), std::string(80, ' '));
    // The form works on the local console only, so nothing goes out on the caller's line.
    EXPECT_TRUE(t.line.sent.empty());
}

TEST(SetupProgram, AnExistingFileIsShownChangedAndSaved) {
    TestSession t;
    Install(t);
    t.dir.write("QUILL-DR.CFG", kSample);
    Sysop sysop(t);
    // Three Downs from field 1 reach the field whose value is first in the file; Ctrl-End empties
    // it before "2" is typed, and Up leaves the field.
    sysop.then("").key(scan::Down).key(scan::Down).key(scan::Down).key(117).then("2").key(scan::Up);
    sysop.then("\x1b").then("y");
    EXPECT_EQ(RunForm(t), 0);
    std::string want = kSample;
    // Only the first value changes, from "1" to "2"; every other line is written back as read.
    want.replace(0, 1, "2");
    EXPECT_EQ(t.dir.read("QUILL-DR.CFG"), want);
}

TEST(SetupProgram, TheFormShowsTheFileAndTheHelpOfTheFieldEdited) {
    TestSession t;
    Install(t);
    t.dir.write("QUILL-DR.CFG", kSample);
    // No key comes: the test looks at the form while field 1 waits for one.
    t.keyboard.pressAt(t.clock.absolute() + 3600, "q");
    t.clock.runawayLimit = 60;
    try {
        RunForm(t);
    } catch (const std::runtime_error&) {  // the fake clock ran out of keys
    }
    EXPECT_EQ(t.row(2).substr(20, 40), "Veldmark BBS                            ");
    // The edited field's attribute (0x70) differs from that of the others (0x50, as field 2 on row
    // 3 shows).
    EXPECT_EQ(t.console.cell(2, 21).attr, 0x70);  // field 1 is being edited
    EXPECT_EQ(t.row(3).substr(20, 12), "Rolan Vess  ");
    EXPECT_EQ(t.console.cell(3, 21).attr, 0x50);
    EXPECT_EQ(t.row(4).substr(37, 16), "1               ");
    EXPECT_EQ(t.row(4).substr(69, 1), "Y");
    EXPECT_EQ(t.row(11).substr(21, 33), "This door dedicated by Rolan Vess");
    EXPECT_EQ(t.row(16).substr(18, 45), "Enter the name of your Bulletin Board System.");
    EXPECT_EQ(t.console.cell(16, 19).attr, 0x07);
    EXPECT_EQ(t.row(13).substr(17, 45), "[\x18] Up   [\x19] Down   [DEL] Delete   [ESC] Quit");
    EXPECT_EQ(t.console.cell(13, 18).attr, 0x5F);
    // The run never reached the save question, so the file is untouched.
    EXPECT_EQ(t.dir.read("QUILL-DR.CFG"), kSample);
}

TEST(SetupProgram, TheBbsListFillsFieldsSixToEightAtOnce) {
    TestSession t;
    Install(t);
    t.dir.write("QUILL-DR.CFG", kSample);
    Sysop sysop(t);
    sysop.then("");
    // Five Downs from field 1 land on field 6; Ctrl-End then "1" and Enter pick the first entry of
    // the list.
    for (int i = 0; i < 5; ++i) sysop.key(scan::Down);
    sysop.key(117).then("1\r");
    t.clock.runawayLimit = 600;
    try {
        RunForm(t);
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(t.row(5).substr(29, 15), "Wildcat        ");
    EXPECT_EQ(t.row(5).substr(61, 12), "DOOR.SYS    ");
    EXPECT_EQ(t.row(6).substr(31, 22), "C:\\WC30\\WCWORK\\NODE1\\ ");
    EXPECT_EQ(t.console.cell(6, 32).attr, 0x50);
    EXPECT_EQ(t.console.cell(5, 62).attr, 0x70);  // field 7 is edited next
}

// Each case types "Board" into field 1 and Esc, then answers the save question one key per batch.
TEST(SetupProgram, TheSaveQuestion) {
    struct Case {
        const char* what;
        bool fileBefore;
        std::string answers;  // after the first Esc, one batch per character
        bool written;
    };
    const Case cases[] = {
        {"N leaves without writing", true, "N", false},
        {"n leaves a missing file missing", false, "xn", false},
        {"Esc goes back to the form, and a later Y saves", true, "\x1b\x1by", true},
        {"other keys are ignored", true, "q\rY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSession t;
        Install(t);
        if (c.fileBefore) t.dir.write("QUILL-DR.CFG", "1\r\nN\r\nBoard\r\n");
        Sysop sysop(t);
        // Only a missing file brings up the notice, whose pause this key ends.
        if (!c.fileBefore) sysop.then("k");  // cuts the notice's pause short
        sysop.then("Board\x1b");
        for (char a : c.answers) sysop.then(std::string(1, a));
        EXPECT_EQ(RunForm(t), 0);
        if (c.written) {
            // A three-value file is saved with all fourteen lines: empty values, except a lone
            // backslash for the directory and NOLOG where the file had none.
            EXPECT_EQ(t.dir.read("QUILL-DR.CFG"),
                      "1\r\nN\r\nBoard\r\n\r\n\r\n\\\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
        } else if (c.fileBefore) {
            EXPECT_EQ(t.dir.read("QUILL-DR.CFG"), "1\r\nN\r\nBoard\r\n");
        } else {
            EXPECT_FALSE(t.dir.exists("QUILL-DR.CFG"));
        }
        // No key left over: each answer batch was read by the question that followed it.
        EXPECT_EQ(t.keyboard.pending(), 0u);
    }
}

TEST(SetupProgram, TypeAheadDoesNotAnswerTheSaveQuestion) {
    TestSession t;
    Install(t);
    t.dir.write("QUILL-DR.CFG", kSample);
    // The save question flushes the Y typed with the Esc, so the later N answers it and the file
    // stays as it was.
    Sysop(t).then("\x1bY").then("N");  // the Y was typed with the Esc, before the question
    EXPECT_EQ(RunForm(t), 0);
    EXPECT_EQ(t.dir.read("QUILL-DR.CFG"), kSample);
}

TEST(SetupProgram, AShortFileOpensWithEmptyFieldsAndALongValueIsKeptWhole) {
    TestSession t;
    Install(t);
    const std::string longName(60, 'B');
    const std::string longPath = "/srv/bbs/" + std::string(45, 'p') + "/";
    // The name is 60 characters and the path 55, both longer than what their fields show.
    t.dir.write("QUILL-DR.CFG", "1\r\nN\r\n" + longName + "\r\nSysop\r\nDOOR.SYS\r\n" + longPath + "\r\n");
    Sysop sysop(t);
    // Field 1 and field 8 are left as they are; field 2 (not too long) is changed.
    sysop.then("\r").key(117).then("Mira\r").then("\x1b").then("Y");
    EXPECT_EQ(RunForm(t), 0);
    EXPECT_EQ(t.dir.read("QUILL-DR.CFG"), "1\r\nN\r\n" + longName + "\r\nMira\r\nDOOR.SYS\r\n" + longPath +
                                              "\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

// Typing "x" before 45 Bs gives 46 characters, cut to the field's 40: "x" followed by 39 Bs.
TEST(SetupProgram, ALongValueChangedIsCutToItsField) {
    TestSession t;
    Install(t);
    t.dir.write("QUILL-DR.CFG", "1\r\nN\r\n" + std::string(45, 'B') + "\r\n");
    Sysop(t).then("x\x1b").then("Y");
    EXPECT_EQ(RunForm(t), 0);
    EXPECT_EQ(t.dir.read("QUILL-DR.CFG"),
              "1\r\nN\r\nx" + std::string(39, 'B') + "\r\n\r\n\r\n\\\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST(SetupProgram, PastesAndControlBytesStayInsideTheFields) {
    TestSession t;
    Install(t);
    t.dir.write("QUILL-DR.CFG", kSample);
    // A paste far longer than field 1, with control bytes in it, then the save.
    std::string paste;
    // Each repetition adds "Harbor", three control bytes (tab among them) and " Lantern ".
    for (int i = 0; i < 30; ++i) paste += "Harbor\x01\x07\t Lantern ";
    Sysop(t).then("").key(117).then(paste + "\x1b").then("Y");
    EXPECT_EQ(RunForm(t), 0);
    std::string want = kSample;
    // The control bytes are dropped and the text stops at 40 characters: two "Harbor Lantern "
    // (30) plus "Harbor Lan" (10).
    want.replace(want.find("Veldmark BBS"), 12, "Harbor Lantern Harbor Lantern Harbor Lan");
    EXPECT_EQ(t.dir.read("QUILL-DR.CFG"), want);
}

TEST(SetupProgram, AFileThatCannotBeWrittenIsReportedAndTheFormStays) {
    TestSession t;
    Install(t);
    // Y tries to save and fails; the space follows the report, Esc brings the save question back
    // and N leaves.
    Sysop(t).then("k").then("Board\x1b").then("Y").then(" ").then("\x1b").then("N");
    EXPECT_EQ(RunForm(t, "no-such-folder/NODE2.CFG"), 0);
    // The failed save does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(t.dir.file("no-such-folder")));
    EXPECT_EQ(t.keyboard.pending(), 0u);
}

TEST(SetupProgram, NamedFileInTheGameDirectoryWhateverItsCase) {
    TestSession t;
    Install(t);
    t.dir.write("node2.cfg", kSample);
    Sysop(t).then("\x1b").then("Y");
    EXPECT_EQ(RunForm(t, "NODE2.CFG"), 0);
    // The form found "node2.cfg" under the name "NODE2.CFG" and saved back into it, creating
    // neither another file nor the default one.
    EXPECT_EQ(t.dir.read("node2.cfg"), kSample);  // rewritten as it was
    EXPECT_FALSE(t.dir.exists("NODE2.CFG"));
    EXPECT_FALSE(t.dir.exists("QUILL-DR.CFG"));
}

TEST(RunSetup, WithoutTheSysopsTerminalItEndsAtOnce) {
    TestSession t;
    Install(t);
    t.keyboard.type("Board\x1bY");
    EXPECT_EQ(t.runToExit([&] { RunSetup(t.s); }), 1);
    EXPECT_NE(t.s.ending.failureNote.find("sysop's terminal"), std::string::npos);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.CFG"));
    // All seven keys ("Board", Esc, Y) are still waiting: the run ended before reading any.
    EXPECT_EQ(t.keyboard.pending(), 7u);
}

}  // namespace
}  // namespace quill
