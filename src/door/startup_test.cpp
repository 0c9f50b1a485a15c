/*
 * Tests the door's start-up: LoadDoorSetup against configuration files, command tails and DOOR.SYS
 * drop files, SetTimeLimit around midnight, SplitOpening's effect on the screen, and the whole
 * DoorStartup driven by a fake clock and keyboard. Prepare writes the configuration file and
 * parses the command tail, and it clears the fields that LoadDoorSetup must fill. Failures run
 * inside runToExit, and their screens are compared cell by cell with a reference session that
 * draws the message alone.
 */
#include "door/startup.h"

#include "door/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "terminal/error_trap.h"
#include "terminal/output.h"
#include "terminal/text_library.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;
using testing::ScopedEnv;

std::vector<std::string> SampleLines() {
    return {"1", "N", "Harbor Lantern BBS", "Odile Marsh", "DOOR.SYS", "", "LOG", "", "", "PCBoard",
            "This door dedicated by Odile Marsh", "40", "2", "31"};
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    // Each line ends with CR LF.
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// A session as the door starts it: nothing known yet, the configuration file in place.
void Prepare(TestSession& t, const std::string& tail, std::vector<std::string> lines = SampleLines()) {
    // An empty folder line becomes the temporary directory; a folder a case has already set is
    // kept.
    if (lines.size() > 5 && lines[5].empty()) lines[5] = t.dir.path();  // the drop file's folder
    t.dir.write("QUILL-DR.CFG", Join(lines));
    // Mode, display, caller and baud are cleared so every value checked afterwards comes from
    // LoadDoorSetup.
    t.s.door.commandLine = ParseCommandTail(tail);
    t.s.door.localMode = false;
    t.s.screen.displayMode = 0;
    t.s.door.callerName.clear();
    t.s.door.baudText.clear();
}

bool ScreenShows(const TestSession& t, const std::string& text) {
    // All 25 screen rows are searched.
    for (int r = 1; r <= 25; ++r)
        if (t.row(r).find(text) != std::string::npos) return true;
    return false;
}

std::vector<Console::Cell> Screen(const TestSession& t) { return t.screen(); }

// What message `number` alone draws on a grey-on-black screen, with the same configuration.
std::vector<Console::Cell> MessageScreen(int number) {
    // A separate session with the same configuration values draws only message `number`, giving
    // the screen a failure should leave.
    TestSession ref;
    ref.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    Prepare(ref, "");
    ref.s.door.config.bbsName = "Harbor Lantern BBS";
    ref.s.door.config.sysopName = "Odile Marsh";
    ref.s.door.config.commentLine = "This door dedicated by Odile Marsh";
    return ref.messageAlone(number);
}

TEST(CommandLine, LocalWords) {
    struct Case {
        const char* tail;
        const char* caller;
        int16_t fossil;
        bool split;
    };
    // The words match in any case and anywhere in the tail, even run together as in
    // "xxlocalfossilsplitxx". "LOCAL ?" shows no usage because the local word is checked before
    // usage.
    const Case cases[] = {
        {"LOCAL", "ODILE MARSH", 0, false},
        {"local", "ODILE MARSH", 0, false},
        {"   Local alias", "SYSOP", 0, false},
        {"LOCAL ?", "ODILE MARSH", 0, false},
        {"xxlocalfossilsplitxx", "ODILE MARSH", -1, true},
        {"/split LOCAL /fossil /alias", "SYSOP", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        TestSession t;
        Prepare(t, c.tail);
        LoadDoorSetup(t.s);
        EXPECT_TRUE(t.s.door.localMode);
        EXPECT_EQ(t.s.door.callerName, c.caller);
        EXPECT_EQ(t.s.door.baudText, "Local");
        EXPECT_EQ(t.s.door.useFossil, c.fossil);
        EXPECT_EQ(t.s.door.splitOpening, c.split);
        // The local limit of 99 minutes gives 99 * 60 - 5 = 5935 seconds.
        EXPECT_EQ(t.s.time.secondsLeft, 99 * 60 - 5);
        EXPECT_EQ(t.s.door.startupStage, 8);
        EXPECT_FALSE(t.s.door.portOpen);
        // A local session opens no line and sends nothing.
        EXPECT_TRUE(t.line.sent.empty());
    }
}

TEST(CommandLine, SetupAndEditorEndTheProgram) {
    // The tools need the sysop's terminal; a test session has none, so they end at once and say
    // why (RunSetup and RunPlayerEditor have tests of their own).
    struct Case {
        const char* tail;
        int config;  // lines of the configuration file; 0: no file
        const char* note;
        int16_t stage;
        bool local;
    };
    // SETUP is checked before EDIT and before the file is read. "LOCAL EDIT SETUP" therefore goes
    // to the setup program at stage 1 and not in local mode, and a five-line file still reaches
    // it. EDIT alone reaches stage 2 in local mode.
    const Case cases[] = {
        {"setup", 14, "to write QUILL-DR.CFG", 1, false},
        {"SETUPX", 14, "to write X", 1, false},
        {"SETUP NODE2.CFG", 14, "to write NODE2.CFG", 1, false},
        {"LOCAL EDIT SETUP", 14, "to write LOCAL EDIT", 1, false},
        // A file the door cannot read is still one the setup program can mend.
        {"SETUP", 5, "to write QUILL-DR.CFG", 1, false},
        {"EDIT LOCAL", 14, "editor needs the sysop's terminal", 2, true},
        {"edit", 14, "editor needs the sysop's terminal", 2, true},
        // A missing file is made under the door's own name, whatever else the command line says.
        {"LOCAL", 0, "to write QUILL-DR.CFG", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        TestSession t;
        std::vector<std::string> lines = SampleLines();
        // Cutting the sample to `config` lines gives a short file; 0 lines means the file is
        // deleted below.
        lines.resize(static_cast<size_t>(c.config));
        Prepare(t, c.tail, lines);
        if (c.config == 0) std::filesystem::remove(t.dir.file("QUILL-DR.CFG"));
        // Both tools end with exit status 1 because the test session hands in no terminal.
        EXPECT_EQ(t.runToExit([&] { LoadDoorSetup(t.s); }), 1);
        // The reason may appear on the screen or only in the failure note.
        EXPECT_TRUE(ScreenShows(t, c.note) || t.s.ending.failureNote.find(c.note) != std::string::npos)
            << t.s.ending.failureNote;
        EXPECT_EQ(t.s.door.startupStage, c.stage);
        EXPECT_EQ(t.s.door.localMode, c.local);
    }
}

// A DOOR.SYS as Linux BBS software writes it: LF line ends.
std::string DoorSys(const std::string& port, const std::string& speed) {
    std::vector<std::string> l(36);
    l[0] = port;
    l[1] = speed;
    l[9] = "  Mira Okafor ";
    l[18] = "45";
    l[19] = "GR";
    l[35] = "Quill";
    std::string out;
    for (const auto& x : l) out += x + "\n";
    return out;
}

TEST(CommandLine, CallerFromTheBbsComesThroughTheDropFile) {
    struct Case {
        const char* what;
        std::string tail;      // "@" stands for the game directory
        const char* fileName;  // as the BBS wrote it
        const char* port;      // DOOR.SYS line 1
        bool opens;
        LineRequest::Kind kind;
        const char* baud;
        const char* node;
    };
    const Case cases[] = {
        {"stdio with FOSSIL", "FOSSIL", "DOOR.SYS", "COM2:", true, LineRequest::Kind::StandardIo, "38400", ""},
        {"path and node from the BBS, lower-case name", "FOSSIL @door.sys NODE=3", "door.sys", "COM1:", true,
         LineRequest::Kind::StandardIo, "38400", "3"},
        {"folder from the BBS", "fossil @", "door.sys", "COM1:", true, LineRequest::Kind::StandardIo, "38400", ""},
        {"FOSSIL wins over a drop file that says local", "FOSSIL", "DOOR.SYS", "COM0:", true,
         LineRequest::Kind::StandardIo, "38400", ""},
        {"serial port from the configuration", "", "DOOR.SYS", "COM1:", true, LineRequest::Kind::Serial, "38400", ""},
        {"local by the drop file", "", "DOOR.SYS", "COM0:", false, LineRequest::Kind::Serial, "Local", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSession t;
        auto lines = SampleLines();
        // "2/5" splits into port text "2" and IRQ text "5"; port 2 opens /dev/ttyS1.
        lines[0] = "2/5";
        std::string tail = c.tail;
        if (auto at = tail.find('@'); at != std::string::npos) tail.replace(at, 1, t.dir.path());
        Prepare(t, tail, lines);
        t.dir.write(c.fileName, DoorSys(c.port, "38400"));
        LoadDoorSetup(t.s);
        // The name " Mira Okafor " is trimmed and upper-cased.
        EXPECT_EQ(t.s.door.callerName, "MIRA OKAFOR");
        EXPECT_EQ(t.s.door.baudText, c.baud);
        EXPECT_EQ(t.s.door.nodeText, c.node);
        // The log's entry line is there before the line opens: a hang-up meanwhile is logged with it.
        EXPECT_EQ(t.s.door.logInText.rfind(std::string("IN: MIRA OKAFOR 12:00 03-05-2026 ") + c.baud + " ", 0), 0u)
            << t.s.door.logInText;
        // Forty-five minutes from the drop file give 45 * 60 - 5 = 2695 seconds.
        EXPECT_EQ(t.s.time.secondsLeft, 45 * 60 - 5);
        EXPECT_EQ(t.s.door.portText, "2");
        EXPECT_EQ(t.s.door.irqText, "5");
        EXPECT_EQ(t.s.door.localMode, !c.opens);
        EXPECT_EQ(t.s.door.portOpen, c.opens);
        // Exactly one line request when the session is remote, and none when it stays local.
        ASSERT_EQ(t.lineFactory.requests.size(), c.opens ? 1u : 0u);
        if (!c.opens) continue;
        EXPECT_EQ(t.lineFactory.requests[0].kind, c.kind);
        if (c.kind == LineRequest::Kind::StandardIo) {
            EXPECT_EQ(t.s.door.useFossil, 0x1954);
        } else {
            EXPECT_EQ(t.lineFactory.requests[0].device, "/dev/ttyS1");
        }
    }
}

TEST(CommandLine, StartUpFailuresShowTheirMessage) {
    struct Case {
        const char* what;
        const char* tail;
        std::function<void(std::vector<std::string>&)> edit;
        int16_t stage;
        int message;
    };
    // A usage request stops at stage 1 with message 10. A missing drop file, or a folder built
    // from an unset variable, stops at stage 3 with message 15. A variable missing its closing
    // partner, or too few lines, fails while the file is read, at stage 2 with message 13.
    const Case cases[] = {
        {"question mark", "?", nullptr, 1, 10},
        {"question mark after blanks", "   ?", nullptr, 1, 10},
        {"drop file missing", "", nullptr, 3, 15},
        {"drop file folder from an unset variable", "",
         [](auto& l) {
             l[1] = "Y";
             l[5] += "NODE%QDTEST_UNSET%/";
         },
         3, 15},
        {"port variable without its partner", "LOCAL", [](auto& l) {
             l[1] = "y";
             l[0] = "%QDTEST_PORT";
         }, 2, 13},
        {"drop path variable without its partner", "", [](auto& l) {
             l[1] = "Y";
             l[5] += "%NODE";
         }, 2, 13},
        {"too few lines", "LOCAL", [](auto& l) { l.resize(9); }, 2, 13},
    };
    // Removes QUILL_UNSET...
    ScopedEnv unset("QDTEST_UNSET", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSession t;
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        auto lines = SampleLines();
        lines[5] = t.dir.path();
        if (c.edit) c.edit(lines);
        Prepare(t, c.tail, lines);
        // Exceptions from LoadDoorSetup go through HandleFailure inside runToExit, so the exit
        // status, failure note and screen are what the failure handling leaves.
        const int status = t.runToExit([&] {
            try {
                LoadDoorSetup(t.s);
            } catch (...) {
                HandleFailure(t.s, std::current_exception());
            }
        });
        // Asking for the usage is no failure; every other stop is, with a line for standard error.
        EXPECT_EQ(status, c.message == 10 ? 0 : 1);
        EXPECT_EQ(t.s.ending.failureNote.empty(), c.message == 10) << t.s.ending.failureNote;
        EXPECT_EQ(t.s.door.startupStage, c.stage);
        EXPECT_TRUE(Screen(t) == MessageScreen(c.message)) << "message " << c.message;
        // No start-up failure here writes an error file.
        EXPECT_FALSE(t.dir.exists("QUILL-DR.ERR"));
    }
}

TEST(TimeLimit, CutAtMidnightOnlyInMultiNodeOperation) {
    struct Case {
        bool multiNode;
        double now;
        int minutes;
        int32_t secondsLeft, adjMinutes, endTime, startTime;
    };
    // Trace of the first case: 86400 - 85800 - 5 = 595 seconds to midnight, less than 20 * 60 - 5
    // = 1195. In multi-node operation the limit becomes 595 seconds, adjMinutes round(595 / 60) =
    // 10, and the end is 86395. At 85200 the two are equal, so there is no cut. At 86000,
    // round(395 / 60) = 7.
    const Case cases[] = {
        {true, 85800, 20, 595, 10, 86395, 85800},      // 23:50:00 with 20 minutes
        {false, 85800, 20, 1195, 0, 86995, 85800},     // single node runs past midnight
        {true, 85800.4, 20, 595, 10, 86395, 85800},    // fractions rounded
        {true, 85200, 20, 1195, 0, 86395, 85200},      // just fits before midnight: no cut
        {true, 85201, 20, 1194, 20, 86395, 85201},     // one second less
        {false, 43200, 250, 5935, 0, 49135, 43200},    // capped at 99 minutes
        {true, 43200, 99, 5935, 0, 49135, 43200},
        {true, 86000, 99, 395, 7, 86395, 86000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.minutes));
        TestSession t;
        t.s.door.multiNode = c.multiNode;
        t.clock.set(2026, 3, 5, c.now);
        SetTimeLimit(t.s, c.minutes);
        EXPECT_EQ(t.s.time.secondsLeft, c.secondsLeft);
        EXPECT_EQ(t.s.time.adjMinutes, c.adjMinutes);
        EXPECT_EQ(t.s.time.endTime, c.endTime);
        EXPECT_EQ(t.s.time.startTime, c.startTime);
        EXPECT_EQ(t.s.door.startupStage, 8);
    }
}

TEST(SplitOpeningEffect, OpensRowsThreeToSixteenFromTheCentre) {
    TestSession t;
    // Each cell gets a character and attribute from its row and column, so any moved cell would be
    // noticed.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            t.console.setCell(r, c,
                              Console::Cell{static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(30 + r)});
    auto before = [](int r, int c) {
        return Console::Cell{static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(30 + r)};
    };
    // Forty steps move each 40-column half one column outward per step, so rows 3 to 16 end blank
    // with attribute 7 and the other rows stay as they were.
    SplitOpening(t.s);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            Console::Cell want = (r >= 3 && r <= 16) ? Console::Cell{' ', 7} : before(r, c);
            ASSERT_EQ(t.console.cell(r, c), want) << r << "," << c;
        }
    // The effect touches only the console and sends nothing on the line.
    EXPECT_TRUE(t.line.sent.empty());
}

// --- the whole start-up --------------------------------------------------------------------

struct StartUp : TestSession {
    explicit StartUp(const std::string& tail, bool multiNode = false) {
        installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        auto lines = SampleLines();
        lines[1] = multiNode ? "Y" : "N";
        Prepare(*this, tail, lines);
    }
    // Row 23 from column 26 (index 25), 29 characters: the length of kPressLine.
    std::string pressLine() const { return row(23).substr(25, 29); }
    // Keys arrive one a second from now on (a key read starts by dropping keys typed before it).
    void typeLater(const std::string& keys) {
        // Keys are stamped one second apart after the fake clock's current time, so each arrives
        // after the read that wants it begins.
        double at = clock.absolute();
        for (char c : keys) keyboard.pressAt(at += 1, std::string(1, c));
    }
};

const char* const kPressLine = "* Press Any Key to continue *";

TEST(DoorStart, ColourSessionPressesAnyKey) {
    // With NO_COLOR unset, the local monitor counts as colour (1); with it set, the next test
    // expects 2.
    ScopedEnv colour("NO_COLOR", nullptr);
    StartUp t("LOCAL");
    t.typeLater("x");
    DoorStartup(t.s);
    EXPECT_EQ(t.s.door.startupStage, 0);
    // DoorStartup leaves doorPhase at 1.
    EXPECT_EQ(t.s.door.doorPhase, 1);
    EXPECT_EQ(t.s.screen.displayMode, 1);
    EXPECT_EQ(t.s.screen.localMonitor, 1);
    // The local session's indicator starts false and is toggled to true.
    EXPECT_TRUE(t.s.time.keyboardIndicator);
    EXPECT_FALSE(t.s.door.desqviewPresent);
    EXPECT_EQ(t.s.door.logInText, "IN: ODILE MARSH 12:00 03-05-2026 Local Color");
    EXPECT_EQ(t.pressLine(), kPressLine);
    // The low four bits of the attribute alternate between the two colours of the prompt's five
    // parts, starting at columns 26, 28, 34, 42 and 54.
    EXPECT_EQ(t.console.cell(23, 26).attr & 0x0F, 14);
    EXPECT_EQ(t.console.cell(23, 28).attr & 0x0F, 15);
    EXPECT_EQ(t.console.cell(23, 34).attr & 0x0F, 14);
    EXPECT_EQ(t.console.cell(23, 42).attr & 0x0F, 15);
    EXPECT_EQ(t.console.cell(23, 54).attr & 0x0F, 14);
    // The single key typed was consumed by the prompt.
    EXPECT_EQ(t.keyboard.pending(), 0u);
    EXPECT_EQ(t.s.screen.localErase, "\b \b");
    // The two spellings of the remote erase are the same three bytes.
    EXPECT_EQ(t.s.screen.remoteErase, "\b \b");
}

TEST(DoorStart, MonochromeDisplayIsAskedForColour) {
    struct Case {
        const char* keys;
        int16_t displayMode;  // 0: the session ends
    };
    // "xC": x is refused and C picks colour. "m": lower case is accepted and picks monochrome.
    // "7a": the digit is filtered out and "a" aborts.
    for (const Case& c : {Case{"xC", 1}, Case{"m", 2}, Case{"7a", 0}}) {
        SCOPED_TRACE(c.keys);
        ScopedEnv mono("NO_COLOR", "1");
        StartUp t("LOCAL");
        t.typeLater(c.keys);
        if (c.displayMode == 0) {
            // Aborting ends the session with exit status 0 and writes both the IN line and the OUT
            // line to the log.
            EXPECT_EQ(t.runToExit([&] { DoorStartup(t.s); }), 0);
            EXPECT_EQ(t.s.ending.exitReason, kExitNoAnsi);
            std::string log = t.dir.read("QUILL-DR.LOG");
            EXPECT_NE(
                log.find("IN: ODILE MARSH 12:00 03-05-2026 Local Mono\r\nOUT: 12:00 None ANSI - Aborted Game\r\n"),
                std::string::npos)
                << log;
            continue;
        }
        DoorStartup(t.s);
        EXPECT_EQ(t.s.screen.localMonitor, 2);
        EXPECT_EQ(t.s.screen.displayMode, c.displayMode);
        // The entry line was built before the answer, so it still says Mono after "C".
        EXPECT_EQ(t.s.door.logInText, "IN: ODILE MARSH 12:00 03-05-2026 Local Mono");  // built before the answer
        // The monochrome question replaces the press-any-key line.
        EXPECT_NE(t.pressLine(), kPressLine);
        EXPECT_EQ(t.keyboard.pending(), 0u);
        EXPECT_EQ(t.s.door.startupStage, 0);
    }
}

TEST(DoorStart, TimeCutBeforeMidnightIsAsked) {
    struct Case {
        const char* keys;
        bool goesOn;
    };
    // "n" ends the session. In "q Y" the q and the blank are refused, and Y goes on.
    for (const Case& c : {Case{"n", false}, Case{"q Y", true}}) {
        SCOPED_TRACE(c.keys);
        ScopedEnv colour("NO_COLOR", nullptr);
        StartUp t("LOCAL", true);
        // At 23:50 the local 99-minute limit is cut to 595 seconds, which rounds to 10 minutes.
        t.clock.set(2026, 3, 5, 23 * 3600 + 50 * 60);
        t.typeLater(c.keys);
        if (!c.goesOn) {
            EXPECT_EQ(t.runToExit([&] { DoorStartup(t.s); }), 0);
            EXPECT_EQ(t.s.ending.exitReason, kExitRefusedTimeAdjustment);
            std::string log = t.dir.read("QUILL-DR.LOG");
            EXPECT_NE(log.find("OUT: 23:50 Selected No, To Time Adjustment\r\n"), std::string::npos) << log;
            continue;
        }
        DoorStartup(t.s);
        EXPECT_EQ(t.s.time.adjMinutes, 10);
        EXPECT_EQ(t.s.time.endTime, 86395);
        // After the time question no press-any-key prompt is drawn.
        EXPECT_NE(t.pressLine(), kPressLine);  // no key wanted after the question
        EXPECT_EQ(t.keyboard.pending(), 0u);
        EXPECT_EQ(t.s.door.startupStage, 0);
    }
}

TEST(DoorStart, SplitWordOpensTheTitle) {
    ScopedEnv colour("NO_COLOR", nullptr);
    StartUp plain("LOCAL");
    plain.typeLater("x");
    DoorStartup(plain.s);
    bool drawn = false;
    // Checks that the title draws something in rows 3 to 16; otherwise blank rows after the split
    // would prove nothing.
    for (int r = 3; r <= 16; ++r) drawn = drawn || plain.row(r) != std::string(80, ' ');
    ASSERT_TRUE(drawn) << "the title screen leaves rows 3 to 16 empty: nothing to split";

    StartUp split("LOCAL SPLIT");
    split.typeLater("x");
    DoorStartup(split.s);
    for (int r = 3; r <= 16; ++r) EXPECT_EQ(split.row(r), std::string(80, ' ')) << r;
}

}  // namespace
}  // namespace quill
