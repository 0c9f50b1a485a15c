/*
 * Tests the drop-file reader: SplitDropFileLines cuts raw bytes into at most kDropFileLines lines,
 * SelectDropFileFormat picks one of six formats from the configured file name, and ReadDropFile
 * opens the file at s.door.dropFilePath and stores the caller's name, time left, display mode, RIP
 * flag, local flag, speed text, DOOR32 comm type, handle and node in the session. Each Sample
 * function holds one realistic file per format, plus the line numbers of its name and time, and a
 * table of edits and matching expectation changes runs every variant with CR LF and with LF
 * endings. Prepare puts a session into start-up stage 2, Scramble poisons every field the reader
 * must write, and ExpectCaller checks those fields and stage 8. The failure tests run the reader
 * through the error trap and compare the stage and the screen with the stage message.
 * Fault-injecting file systems and generated garbage check share modes, retries, and that control
 * bytes are kept out of the stored texts.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "common/errors.h"
#include "door/config.h"
#include "platform/files.h"
#include "terminal/error_trap.h"
#include "testing/fakes.h"
#include "testing/faulty_files.h"

namespace quill {
namespace {

using testing::FaultyFileSystem;
using testing::TempDir;
using testing::TestSession;
using Lines = std::vector<std::string>;

// Appends `end` after every line, the last included, so {"a","b"} with "\r\n" gives "a\r\nb\r\n";
// a test that wants a last line without an end appends that line by hand.
std::string Join(const Lines& lines, const std::string& end) {
    std::string out;
    for (const auto& l : lines) out += l + end;
    return out;
}

// Sets line `number` (from 1), growing the file when it is shorter.
void SetLine(Lines& lines, size_t number, std::string text) {
    if (lines.size() < number) lines.resize(number);
    lines[number - 1] = std::move(text);
}

Lines Numbered(size_t count) {
    Lines lines;
    for (size_t i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Returns the RunTimeError number that SplitDropFileLines throws, or 0 when the split succeeds;
// exceptions of any other type pass through to the test.
int SplitError(std::string_view bytes) {
    try {
        SplitDropFileLines(bytes);
    } catch (const RunTimeError& e) {
        return e.number;
    }
    return 0;
}

// --- lines -------------------------------------------------------------------------------------

TEST(DropFileLines, LineEndsCtrlZAndLongLines) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines want;
    };
    // Longer than kMaxDropFileLine, so the case shows that the excess is dropped rather than
    // carried into a new line: only kMaxDropFileLine x's come back, and "next" stays the second
    // line.
    const std::string longLine(10000, 'x');
    // The cases show the line rules: LF ends a line with or without a CR before it, a CR not
    // followed by LF stays in the text, a missing final end still yields the line, and the first
    // Ctrl-Z stops the read wherever it is, even mid-line, so "a\r\nb\x1a\r\nc" gives only a and
    // b.
    const Case cases[] = {
        {"CR LF", "COM1:\r\n38400\r\n", {"COM1:", "38400"}},
        {"LF alone", "COM1:\n38400\n", {"COM1:", "38400"}},
        {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"last line without an end", "a\r\nb", {"a", "b"}},
        {"empty file", "", {}},
        {"one empty line", "\r\n", {""}},
        {"empty lines count", "\r\n\n\r\nx\r\n", {"", "", "", "x"}},
        {"a lone CR stays in the line", "a\rb\r\nc\r", {"a\rb", "c\r"}},
        {"CR CR LF", "a\r\r\n", {"a\r"}},
        {"LF CR", "a\n\rb\n", {"a", "\rb"}},
        {"blanks are kept", "  JOHN  \r\n\tDOE\r\n", {"  JOHN  ", "\tDOE"}},
        {"Ctrl-Z ends the file", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}},
        {"Ctrl-Z after a line end", "a\r\n\x1a", {"a"}},
        {"Ctrl-Z after a CR", "a\r\x1a", {"a\r"}},
        {"Ctrl-Z first", "\x1a" "a\r\n", {}},
        {"NUL and high bytes are text", std::string("\0\xff\xb0\r\n", 5), {std::string("\0\xff\xb0", 3)}},
        {"long line cut", longLine + "\r\nnext\r\n", {std::string(kMaxDropFileLine, 'x'), "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitDropFileLines(c.bytes), c.want);
    }
}

// Anything that would make one line more than kDropFileLines, even an empty line or a lone CR,
// throws kErrTooManyDropFileLines; lines after a Ctrl-Z are not counted, so 60 lines, a Ctrl-Z and
// 60 more still pass.
TEST(DropFileLines, SixtyLinesFitAndTheSixtyFirstIsAnError) {
    const Lines sixty = Numbered(kDropFileLines);
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    };
    const Case cases[] = {
        {"60 lines", Join(sixty, "\r\n"), 0},
        {"60 lines, the last without an end", Join(Numbered(59), "\r\n") + "end", 0},
        {"60 lines, LF alone", Join(sixty, "\n"), 0},
        {"60 lines, then Ctrl-Z and more", Join(sixty, "\r\n") + "\x1a" + Join(sixty, "\r\n"), 0},
        {"61 lines", Join(Numbered(61), "\r\n"), kErrTooManyDropFileLines},
        {"an empty 61st line", Join(sixty, "\r\n") + "\r\n", kErrTooManyDropFileLines},
        {"a 61st line without an end", Join(sixty, "\n") + "x", kErrTooManyDropFileLines},
        {"a lone CR after 60 lines", Join(sixty, "\r\n") + "\r", kErrTooManyDropFileLines},
        {"thousands of lines", Join(Numbered(5000), "\n"), kErrTooManyDropFileLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitError(c.bytes), c.error);
    }
    // 59 numbered lines plus an unended "end" must come back as exactly 60 entries in order, which
    // shows the unended last line is kept and counted.
    const Lines read = SplitDropFileLines(Join(Numbered(59), "\n") + "end");
    ASSERT_EQ(read.size(), kDropFileLines);
    EXPECT_EQ(read.front(), "line 1");
    EXPECT_EQ(read.back(), "end");
}

TEST(DropFileFormats, SelectedByTheConfiguredName) {
    struct Case {
        const char* name;
        DropFileFormat format;
    };
    // The fixed names match in any case but only as whole names, so DOOR.SYS.BAK and DOOR.SY are
    // unknown; the prefix DORINFO must be upper case, while what follows it varies freely here, so
    // DORINFOA.def and the bare DORINFO match but dorinfo1.def and DorInfo1.Def do not.
    const Case cases[] = {
        {"DOOR.SYS", DropFileFormat::DoorSys},
        {"door.sys", DropFileFormat::DoorSys},
        {"Door.Sys", DropFileFormat::DoorSys},
        {"CALLINFO.BBS", DropFileFormat::CallInfo},
        {"callinfo.bbs", DropFileFormat::CallInfo},
        {"SFDOORS.DAT", DropFileFormat::SfDoors},
        {"sfdoors.dat", DropFileFormat::SfDoors},
        {"CHAIN.TXT", DropFileFormat::ChainTxt},
        {"Chain.Txt", DropFileFormat::ChainTxt},
        {"DORINFO1.DEF", DropFileFormat::DorInfo},
        {"DORINFO9.DEF", DropFileFormat::DorInfo},
        {"DORINFOA.def", DropFileFormat::DorInfo},
        {"DORINFO", DropFileFormat::DorInfo},
        {"DOOR32.SYS", DropFileFormat::Door32},
        {"door32.sys", DropFileFormat::Door32},
        {"dorinfo1.def", DropFileFormat::Unknown},
        {"DorInfo1.Def", DropFileFormat::Unknown},
        {"DORINF", DropFileFormat::Unknown},
        {"", DropFileFormat::Unknown},
        {"DOOR.SYS.BAK", DropFileFormat::Unknown},
        {"EXITINFO.BBS", DropFileFormat::Unknown},
        {"DOOR.SY", DropFileFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectDropFileFormat(c.name), c.format) << c.name;
}

// --- the six formats as BBS packages write them --------------------------------------------

constexpr const char* kNodeBefore = "2";  // the node the drop-file path's variable gave

// The caller values ReadDropFile must leave in the session for one sample; minutes is the raw
// time, before ExpectCaller turns it into seconds.
struct Expect {
    std::string name;
    int minutes;  // handed to the time limit
    int16_t displayMode;
    bool rip;
    bool local;
    std::string baud;
    // Formats other than DOOR32.SYS must reset comm type and handle to -1, which Scramble had set
    // to 5 and 99, and must leave the node as Prepare set it.
    int16_t commType = -1;
    int32_t handle = -1;
    std::string node = kNodeBefore;
};

// Pairs a file's lines with the reading expected from them; nameLine and minutesLine let the
// bad-input tests overwrite the name or time of any format in one loop.
struct Sample {
    const char* file;
    Lines lines;
    Expect want;
    size_t nameLine;        // where the caller's (first) name is
    size_t minutesLine;     // where the time left is (seconds for CHAIN.TXT)
    std::string nameAfter;  // what the format adds after the name line's text
};

// PCBoard's DOOR.SYS, 52 lines.
Sample DoorSys() {
    return {"DOOR.SYS",
            {"COM2:",        "38400",         "8",           "3",         "38400",      "Y",
             "N",            "Y",             "Y",           "MARGIT HOLLOWAY", "LEDBURY, UK", "555-0134",
             "555-0188",     "HIDDEN",        "110",         "217",       "03-04-26",   "2700",
             "45",           "GR",            "24",          "N",         "1,2,3",      "1",
             "12-31-99",     "42",            "Z",           "12",        "140",        "0",
             "9999",         "07-19-61",      "C:\\PCB\\MAIN\\", "C:\\PCB\\GEN\\", "ROLAN VESS", "Nightjar",
             "00:00",        "Y",             "Y",           "Y",         "7",          "0",
             "03-04-26",     "11:58",         "21:07",       "9999",      "0",          "411",
             "2280",         "Likes poker",   "0",           "14"},
            {"MARGIT HOLLOWAY", 45, 1, false, false, "38400"},
            10,
            19,
            ""};
}

// Wildcat 2.x's CALLINFO.BBS, 36 lines.
Sample CallInfo() {
    return {"CALLINFO.BBS",
            {"THEODORA PELL", "3",     "Ashcombe, VT", "50",   "38",       "COLOR",          "RAVEN#2",
             "17",            "0",     "21:14",        "21:14 03/05/26", "ABC", "0",          "100",
             "0",             "2048",  "555-0161",     "03/05/26 21:14", "EXPERT", "Zmodem", "03/01/26",
             "88",            "24",    "1204",         "3",    "11",       "8",              "REMOTE",
             "COM1",          "11/02/70", "38400",     "FALSE", "MNP/ARQ", "03/05/26 21:15", "1",
             "0"},
            {"THEODORA PELL", 38, 1, false, false, "9600"},
            1,
            5,
            ""};
}

// Spitfire's SFDOORS.DAT, 32 lines.
Sample SfDoors() {
    return {"SFDOORS.DAT",
            {"23",    "WENDELL ASHFORD", "TOPAZ", "WENDELL", "14400", "1",    "52",   "76210",
             "C:\\SF\\", "TRUE",         "20",    "4",       "31",    "60",   "75900", "0",
             "FALSE", "FALSE",           "FALSE", "38400",   "TRUE",  "1",    "2",     "1",
             "20",    "0",               "1000000", "0",     "88",    "410",  "555-0142", "Harlow, TX"},
            {"WENDELL ASHFORD", 52, 1, false, false, "14400"},
            2,
            7,
            ""};
}

// WWIV's CHAIN.TXT: the time left in seconds, written with two decimals in a 10-column field.
Sample ChainTxt() {
    return {"CHAIN.TXT",
            {"27",        "GREYWING",          "Nadia Ostrova",   "",           "34",     "F",
             "    120.00", "03/05/26",         "80",              "25",         "60",     "0",
             "0",         "1",                 "1",               "   2712.40", "C:\\WWIV\\GFILES\\",
             "C:\\WWIV\\DATA\\", "260305.LOG",  "19200",           "1",          "Copper Kettle BBS",
             "Rolan Vess", "75000",            "0",               "1079",       "19",     "2",
             "2",         "8N1"},
            {"Nadia Ostrova", 45, 1, false, false, "19200"},
            3,
            16,
            ""};
}

// RemoteAccess's DORINFO1.DEF.
Sample DorInfo() {
    return {"DORINFO1.DEF",
            {"COPPER KETTLE BBS", "ROLAN", "VESS", "COM1", "38400 BAUD,N,8,1", "0", "HAKON", "BRISTEDT",
             "TROMSO, NORWAY", "1", "100", "61", "-1"},
            {"HAKON BRISTEDT", 61, 1, false, false, "38400"},
            7,
            12,
            " BRISTEDT"};
}

// DOOR32.SYS of a telnet BBS: the caller on socket 7.
Sample Door32() {
    return {"DOOR32.SYS",
            {"2", "7", "115200", "Mystic BBS 1.12 A47", "12", "Sigrun Abernethy", "Kestrel", "30", "58", "1",
             "4"},
            {"Sigrun Abernethy", 58, 1, false, false, "115200", 2, 7, "4"},
            6,
            9,
            ""};
}

using SampleMaker = Sample (*)();
// Each format's sample once, for the tests that repeat one check across all six readers.
const SampleMaker kAllFormats[] = {DoorSys, CallInfo, SfDoors, ChainTxt, DorInfo, Door32};

// The session as the start-up has it just before the drop file is read.
void Prepare(SessionState& s, const TempDir& dir, const std::string& name, const std::string& bytes) {
    // Writes the bytes under the configured name in the temp folder and points dropFilePath at
    // that file, so the name picks the format and the path is what gets opened; one failure case
    // later points the path at a folder.
    dir.write(name, bytes);
    s.door.config.dropFileName = name;
    s.door.dropFilePath = dir.file(name);
    // Stage 2 is where the start-up stands before the read; the reader moves it to 4 on a failed
    // read, to 10 on an unknown name, and to 8 once the time limit is set.
    s.door.startupStage = 2;
    s.door.localMode = false;
    s.screen.displayMode = 0;
    s.door.nodeText = kNodeBefore;
}

// Gives every value the reader sets a value it must replace.
void Scramble(SessionState& s, const Expect& want) {
    // Each value becomes the opposite of, or something other than, what the case expects, so a
    // reader that skipped a field fails instead of passing on Prepare's defaults; nodeText is left
    // alone, because most formats must keep it.
    s.door.callerName = "LEFT OVER";
    s.screen.displayMode = want.displayMode == 1 ? 2 : 1;
    s.door.ripCaller = !want.rip;
    s.door.localMode = !want.local;
    s.door.baudText = "stale";
    s.door.door32CommType = 5;
    s.door.door32Handle = 99;
}

void ExpectCaller(const SessionState& s, const Expect& w) {
    EXPECT_EQ(s.door.callerName, w.name);
    // The minutes are capped at 99 and five seconds are held back: 45 minutes give 45 * 60 - 5 =
    // 2695, and 250 minutes give 99 * 60 - 5 = 5935.
    EXPECT_EQ(s.time.secondsLeft, std::min(w.minutes, 99) * 60 - 5);
    EXPECT_EQ(s.screen.displayMode, w.displayMode);
    EXPECT_EQ(s.door.ripCaller, w.rip);
    EXPECT_EQ(s.door.localMode, w.local);
    EXPECT_EQ(s.door.baudText, w.baud);
    EXPECT_EQ(s.door.door32CommType, w.commType);
    EXPECT_EQ(s.door.door32Handle, w.handle);
    EXPECT_EQ(s.door.nodeText, w.node);
    EXPECT_EQ(s.door.startupStage, 8);  // the time limit was set
}

TEST(DropFileFormats, EachFormatAsWrittenAndItsEdgeCases) {
    struct Case {
        const char* what;
        SampleMaker sample;
        std::function<void(Lines&)> edit;
        std::function<void(Expect&)> adjust;
        bool alias = false;
        const char* fileName = nullptr;  // the configured name, when not the format's own
    };
    // A local session sets localMode and also replaces the speed with the text "Local", whatever
    // the file's speed line says.
    auto local = [](Expect& e) {
        e.local = true;
        e.baud = "Local";
    };
    // Each row edits the sample's lines and adjusts the expectation to match; rows with nullptr
    // for both check the sample as written, alias turns on useAlias, and fileName tests the
    // configured name's case or the DORINFO number.
    const Case cases[] = {
        // DOOR.SYS
        {"DOOR.SYS", DoorSys, nullptr, nullptr},
        {"DOOR.SYS in lower case", DoorSys, nullptr, nullptr, false, "door.sys"},
        {"DOOR.SYS COM0: is local", DoorSys, [](Lines& l) { SetLine(l, 1, "COM0:"); }, local},
        {"DOOR.SYS COM0 without the colon is remote", DoorSys, [](Lines& l) { SetLine(l, 1, "COM0"); }, nullptr},
        {"DOOR.SYS COM0: with a blank is remote", DoorSys, [](Lines& l) { SetLine(l, 1, "COM0: "); }, nullptr},
        {"DOOR.SYS COM1: with an empty speed", DoorSys,
         [](Lines& l) {
             // A remote port with an empty speed line leaves baudText empty rather than keeping
             // Scramble's "stale".
             SetLine(l, 1, "COM1:");
             SetLine(l, 2, "");
         },
         [](Expect& e) { e.baud = ""; }},
        {"DOOR.SYS speed trimmed", DoorSys, [](Lines& l) { SetLine(l, 2, "  19200 "); },
         [](Expect& e) { e.baud = "19200"; }},
        {"DOOR.SYS NG", DoorSys, [](Lines& l) { SetLine(l, 20, "NG"); }, [](Expect& e) { e.displayMode = 0; }},
        {"DOOR.SYS lower-case gr", DoorSys, [](Lines& l) { SetLine(l, 20, "gr"); },
         [](Expect& e) { e.displayMode = 0; }},
        {"DOOR.SYS RIP", DoorSys, [](Lines& l) { SetLine(l, 20, "RIP"); }, [](Expect& e) { e.rip = true; }},
        {"DOOR.SYS alias", DoorSys, nullptr, [](Expect& e) { e.name = "Nightjar"; }, true},
        {"DOOR.SYS alias line empty", DoorSys, [](Lines& l) { SetLine(l, 36, ""); }, nullptr, true},
        {"DOOR.SYS alias line blank", DoorSys, [](Lines& l) { SetLine(l, 36, "   "); }, nullptr, true},
        {"DOOR.SYS alias line missing", DoorSys, [](Lines& l) { l.resize(35); }, nullptr, true},
        {"DOOR.SYS alias not asked for", DoorSys, nullptr, nullptr, false},
        {"DOOR.SYS of 20 lines", DoorSys, [](Lines& l) { l.resize(20); }, nullptr},
        {"DOOR.SYS 250 minutes", DoorSys, [](Lines& l) { SetLine(l, 19, "250"); },
         [](Expect& e) { e.minutes = 250; }},
        // CALLINFO.BBS
        {"CALLINFO.BBS", CallInfo, nullptr, nullptr},
        {"CALLINFO.BBS LOCAL on line 28", CallInfo, [](Lines& l) { SetLine(l, 28, "LOCAL"); }, local},
        {"CALLINFO.BBS local in lower case", CallInfo, [](Lines& l) { SetLine(l, 28, "local"); }, nullptr},
        {"CALLINFO.BBS Color", CallInfo, [](Lines& l) { SetLine(l, 6, "Color"); },
         [](Expect& e) { e.displayMode = 0; }},
        {"CALLINFO.BBS MONO", CallInfo, [](Lines& l) { SetLine(l, 6, "MONO"); },
         [](Expect& e) { e.displayMode = 0; }},
        {"CALLINFO.BBS code 0", CallInfo, [](Lines& l) { SetLine(l, 2, "0"); }, [](Expect& e) { e.baud = "2400"; }},
        {"CALLINFO.BBS code 1", CallInfo, [](Lines& l) { SetLine(l, 2, "1"); }, [](Expect& e) { e.baud = "300"; }},
        {"CALLINFO.BBS code 2", CallInfo, [](Lines& l) { SetLine(l, 2, "2"); }, [](Expect& e) { e.baud = "1200"; }},
        {"CALLINFO.BBS code 4", CallInfo, [](Lines& l) { SetLine(l, 2, "4"); }, [](Expect& e) { e.baud = "19200"; }},
        {"CALLINFO.BBS code 5 is no local session", CallInfo, [](Lines& l) { SetLine(l, 2, "5"); },
         [](Expect& e) { e.baud = "LOCAL"; }},
        {"CALLINFO.BBS code 6", CallInfo, [](Lines& l) { SetLine(l, 2, " 6"); }, [](Expect& e) { e.baud = "38400"; }},
        {"CALLINFO.BBS code 7", CallInfo, [](Lines& l) { SetLine(l, 2, "7"); }, [](Expect& e) { e.baud = "57400"; }},
        {"CALLINFO.BBS code 8", CallInfo, [](Lines& l) { SetLine(l, 2, "8"); }, [](Expect& e) { e.baud = ""; }},
        {"CALLINFO.BBS code -1", CallInfo, [](Lines& l) { SetLine(l, 2, "-1"); }, [](Expect& e) { e.baud = ""; }},
        {"CALLINFO.BBS code 99999", CallInfo, [](Lines& l) { SetLine(l, 2, "99999"); },
         [](Expect& e) { e.baud = ""; }},
        // SFDOORS.DAT
        {"SFDOORS.DAT", SfDoors, nullptr, nullptr},
        {"SFDOORS.DAT speed 0 is local", SfDoors, [](Lines& l) { SetLine(l, 5, "0"); }, local},
        {"SFDOORS.DAT speed without a number is local", SfDoors, [](Lines& l) { SetLine(l, 5, "LOCAL"); }, local},
        {"SFDOORS.DAT speed trimmed", SfDoors, [](Lines& l) { SetLine(l, 5, " 2400  "); },
         [](Expect& e) { e.baud = "2400"; }},
        {"SFDOORS.DAT true in any case", SfDoors, [](Lines& l) { SetLine(l, 10, " true "); }, nullptr},
        {"SFDOORS.DAT FALSE", SfDoors, [](Lines& l) { SetLine(l, 10, "FALSE"); },
         [](Expect& e) { e.displayMode = 0; }},
        // CHAIN.TXT
        {"CHAIN.TXT", ChainTxt, nullptr, nullptr},
        {"CHAIN.TXT 3599 seconds", ChainTxt, [](Lines& l) { SetLine(l, 16, "3599"); },
         [](Expect& e) { e.minutes = 59; }},
        {"CHAIN.TXT 3599.5 seconds round to 3600", ChainTxt, [](Lines& l) { SetLine(l, 16, "   3599.50"); },
         [](Expect& e) { e.minutes = 60; }},
        {"CHAIN.TXT KB is local", ChainTxt, [](Lines& l) { SetLine(l, 20, "KB"); }, local},
        {"CHAIN.TXT KB after a blank is remote", ChainTxt, [](Lines& l) { SetLine(l, 20, " KB"); },
         [](Expect& e) { e.baud = "KB"; }},
        {"CHAIN.TXT alias", ChainTxt, nullptr, [](Expect& e) { e.name = "GREYWING"; }, true},
        {"CHAIN.TXT blank alias", ChainTxt, [](Lines& l) { SetLine(l, 2, "  "); }, nullptr, true},
        {"CHAIN.TXT no ANSI", ChainTxt, [](Lines& l) { SetLine(l, 14, "0"); },
         [](Expect& e) { e.displayMode = 0; }},
        {"CHAIN.TXT ANSI number 2", ChainTxt, [](Lines& l) { SetLine(l, 14, "2"); },
         [](Expect& e) { e.displayMode = 0; }},
        // DORINFOx.DEF
        {"DORINFO1.DEF", DorInfo, nullptr, nullptr},
        {"DORINFO3.DEF", DorInfo, nullptr, nullptr, false, "DORINFO3.DEF"},
        {"DORINFO names trimmed", DorInfo,
         [](Lines& l) {
             // Each DORINFO name half is trimmed before the halves are joined, so "  JOHN" and
             // "DOE  " give "JOHN DOE".
             SetLine(l, 7, "  JOHN");
             SetLine(l, 8, "DOE  ");
         },
         [](Expect& e) { e.name = "JOHN DOE"; }},
        {"DORINFO COM0 is local", DorInfo, [](Lines& l) { SetLine(l, 4, "COM0"); }, local},
        {"DORINFO COM0: is remote", DorInfo, [](Lines& l) { SetLine(l, 4, "COM0:"); }, nullptr},
        {"DORINFO graphics 0", DorInfo, [](Lines& l) { SetLine(l, 10, "0"); }, [](Expect& e) { e.displayMode = 0; }},
        {"DORINFO graphics 2", DorInfo, [](Lines& l) { SetLine(l, 10, "2"); }, nullptr},
        {"DORINFO graphics blank 0", DorInfo, [](Lines& l) { SetLine(l, 10, " 0"); }, nullptr},
        {"DORINFO speed without a blank", DorInfo, [](Lines& l) { SetLine(l, 5, "19200"); },
         [](Expect& e) { e.baud = "19200"; }},
        {"DORINFO speed after a blank", DorInfo, [](Lines& l) { SetLine(l, 5, " 2400 BAUD,N,8,1"); },
         [](Expect& e) { e.baud = "2400"; }},
        {"DORINFO empty speed", DorInfo, [](Lines& l) { SetLine(l, 5, ""); }, [](Expect& e) { e.baud = ""; }},
        // DOOR32.SYS
        {"DOOR32.SYS", Door32, nullptr, nullptr},
        {"DOOR32.SYS in lower case", Door32, nullptr, nullptr, false, "door32.sys"},
        {"DOOR32.SYS alias", Door32, nullptr, [](Expect& e) { e.name = "Kestrel"; }, true},
        {"DOOR32.SYS blank alias", Door32, [](Lines& l) { SetLine(l, 7, " "); }, nullptr, true},
        {"DOOR32.SYS comm type 0", Door32,
         [](Lines& l) {
             SetLine(l, 1, "0");
             SetLine(l, 2, "0");
         },
         [&](Expect& e) {
             local(e);
             e.commType = 0;
             e.handle = 0;
         }},
        {"DOOR32.SYS serial line", Door32,
         [](Lines& l) {
             SetLine(l, 1, "1");
             SetLine(l, 2, "3");
             SetLine(l, 3, " 57600 ");
         },
         [](Expect& e) {
             e.commType = 1;
             e.handle = 3;
             e.baud = "57600";
         }},
        {"DOOR32.SYS no ANSI", Door32, [](Lines& l) { SetLine(l, 10, "0"); }, [](Expect& e) { e.displayMode = 0; }},
        {"DOOR32.SYS RIP emulation", Door32, [](Lines& l) { SetLine(l, 10, "3"); }, nullptr},
        {"DOOR32.SYS no node", Door32, [](Lines& l) { SetLine(l, 11, "  "); },
         [](Expect& e) { e.node = kNodeBefore; }},
        {"DOOR32.SYS node trimmed", Door32, [](Lines& l) { SetLine(l, 11, " 12 "); }, [](Expect& e) { e.node = "12"; }},
        {"DOOR32.SYS large handle", Door32, [](Lines& l) { SetLine(l, 2, "2147483647"); },
         [](Expect& e) { e.handle = 2147483647; }},
    };
    // Every row runs twice, once with CR LF and once with LF alone, each time on a fresh sample
    // and session, because edit changes the lines in place.
    for (const Case& c : cases) {
        for (const char* end : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(c.what) + (end[0] == '\n' ? " (LF)" : " (CR LF)"));
            Sample sample = c.sample();
            if (c.edit) c.edit(sample.lines);
            Expect want = sample.want;
            if (c.adjust) c.adjust(want);
            TestSession t;
            Prepare(t.s, t.dir, c.fileName ? c.fileName : sample.file, Join(sample.lines, end));
            // Scramble must come after Prepare, which itself sets displayMode to 0 and localMode
            // to false.
            Scramble(t.s, want);
            t.s.door.useAlias = c.alias;
            ReadDropFile(t.s);
            ExpectCaller(t.s, want);
        }
    }
}

// A CR at the end of one piece of the file and its LF at the start of the next still end the line.
TEST(DropFileFormats, LineEndSplitAcrossReads) {
    // CALLINFO's first line is the name, so with n N's its CR is byte n and its LF byte n + 1,
    // counting from 0. With 4095 the two bytes sit on either side of the 4096 mark, while 4094 and
    // 4096 keep both on one side. The whole name must still come back, which also needs
    // kMaxDropFileLine to be at least 4096.
    for (size_t nameLength : {4094u, 4095u, 4096u}) {
        SCOPED_TRACE(nameLength);
        Sample sample = CallInfo();
        SetLine(sample.lines, 1, std::string(nameLength, 'N'));
        TestSession t;
        Prepare(t.s, t.dir, sample.file, Join(sample.lines, "\r\n"));
        ReadDropFile(t.s);
        sample.want.name = std::string(nameLength, 'N');
        ExpectCaller(t.s, sample.want);
    }
}

// --- failures --------------------------------------------------------------------------------

// Runs the reader the way the start-up does: every failure goes to the error trap.
void ReadThroughTrap(SessionState& s) {
    // ProgramExit is rethrown untouched so runToExit can see the exit; any other exception goes to
    // HandleFailure, which in these tests shows the stage's message and exits with status 1.
    try {
        ReadDropFile(s);
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        HandleFailure(s, std::current_exception());
    }
}

std::vector<Console::Cell> MessageScreen(int number) {
    // Builds the expected screen in a separate session with the same game file, showing message
    // `number` alone, so a failure screen can be compared cell by cell.
    TestSession ref;
    ref.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    return ref.messageAlone(number);
}

TEST(DropFileFailures, StageMessages) {
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        std::function<void(TestSession&)> setup;
        int16_t stage;
        int message;
    };
    // The stage fixes the message: an unknown name stops at stage 10 with message 11, a failed
    // read at stage 4 with message 16, and a failed open at stage 2 with message 13. The 61-line
    // file under an unknown name shows that the file is read before its name is checked.
    const Case cases[] = {
        {"dorinfo1.def in lower case", "dorinfo1.def", Join(DorInfo().lines, "\r\n"), nullptr, 10, 11},
        {"unknown name", "EXITINFO.BBS", Join(DoorSys().lines, "\r\n"), nullptr, 10, 11},
        {"unknown name, empty file", "USERINFO.DAT", "", nullptr, 10, 11},
        {"61 lines", "DOOR.SYS", Join(Numbered(61), "\r\n"), nullptr, 4, 16},
        {"61 lines, LF alone", "DOOR32.SYS", Join(Numbered(61), "\n"), nullptr, 4, 16},
        {"61 lines under an unknown name: the read fails first", "EXITINFO.BBS", Join(Numbered(61), "\r\n"),
         nullptr, 4, 16},
        {"a folder where the file should be", "DOOR.SYS", "",
         [](TestSession& t) {
             ::mkdir(t.dir.file("NODE1").c_str(), 0775);
             // Opening a folder fails, so the start-up stops at stage 2, the open step.
             t.s.door.dropFilePath = t.dir.file("NODE1");
         },
         2, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSession t;
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        Prepare(t.s, t.dir, c.name, c.bytes);
        t.s.door.callerName = "LEFT OVER";
        if (c.setup) c.setup(t);
        EXPECT_EQ(t.runToExit([&] { ReadThroughTrap(t.s); }), 1);  // a failed start-up says so in its exit status
        EXPECT_EQ(t.s.door.startupStage, c.stage);
        EXPECT_TRUE(t.screen() == MessageScreen(c.message)) << "message " << c.message;
        EXPECT_EQ(t.s.door.callerName, "LEFT OVER");  // nothing was interpreted
        EXPECT_EQ(t.s.time.secondsLeft, 0);
        // These start-up failures are reported on screen only; no QUILL-DR.ERR file appears in the
        // temp folder.
        EXPECT_FALSE(t.dir.exists("QUILL-DR.ERR"));
    }
}

TEST(DropFileFailures, ShareModesRetriesAndReadErrors) {
    struct Case {
        const char* what;
        bool multiNode;
        int refusals;
        int readError;
        std::vector<ShareMode> shares;
        int16_t stage;
        int message;  // 0: read
    };
    using S = ShareMode;
    // A single node opens with ShareMode::None and fails on the first refusal. Multi-node opens
    // with DenyNone and retries, so three refusals give four opens of the drop file and three
    // seconds waited. A read error ends at stage 4 in either mode.
    const Case cases[] = {
        {"single node takes no lock", false, 0, 0, {S::None}, 8, 0},
        {"multi-node shares the file", true, 0, 0, {S::DenyNone}, 8, 0},
        {"multi-node waits out a refusal", true, 3, 0, {S::DenyNone, S::DenyNone, S::DenyNone, S::DenyNone}, 8, 0},
        {"single node does not wait", false, 1, 0, {S::None}, 2, 13},
        {"a read error", false, 0, kErrLineIO, {S::None}, 4, 16},
        {"a read error, multi-node", true, 0, kErrLineIO, {S::DenyNone}, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The game's real files; the drop file's opens are refused, or its reads fail, as the case says.
        PosixFileSystem disk;
        FaultyFileSystem files(disk);
        TestSession t({.files = &files});
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        SessionState& s = t.s;
        Prepare(s, t.dir, "DOOR.SYS", Join(DoorSys().lines, "\r\n"));
        s.door.multiNode = c.multiNode;
        // The drop file's opens fail with kErrPermissionDenied for the number of refusals the case
        // gives, and its reads fail with the case's error number.
        if (c.refusals > 0) files.failOpens(s.door.dropFilePath, kErrPermissionDenied, 1, c.refusals);
        if (c.readError != 0) files.failReads(s.door.dropFilePath, c.readError);
        // Message 0 marks a case that must succeed, so it runs without runToExit and checks the
        // name that was read.
        if (c.message == 0) {
            ReadThroughTrap(s);
            EXPECT_EQ(s.door.callerName, "MARGIT HOLLOWAY");
            EXPECT_DOUBLE_EQ(t.clock.waited, c.refusals);  // one second per refusal
        } else {
            EXPECT_EQ(t.runToExit([&] { ReadThroughTrap(s); }), 1);
            EXPECT_TRUE(t.screen() == MessageScreen(c.message)) << "message " << c.message;
        }
        EXPECT_EQ(s.door.startupStage, c.stage);
        // Only opens of the drop file count, because the session also opens the game's own files
        // through the same file system.
        std::vector<ShareMode> shares;
        for (const FaultyFileSystem::Open& o : files.opens)
            if (o.path == s.door.dropFilePath) shares.push_back(o.share);
        EXPECT_EQ(shares, c.shares);
    }
}

// --- what a broken or hostile drop file can do -------------------------------------------------

bool HasControlBytes(const std::string& text) {
    // Counts bytes 0 to 31 and 127 as control bytes; bytes 128 to 255 are not, so CP437 letters
    // may stay in a name.
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b < 32 || b == 127;
    });
}

TEST(DropFileBadInput, MinutesOutOfRangeStayUsable) {
    const std::string tenThousandNines(10000, '9');
    struct Case {
        const char* what;
        std::string text;
        int32_t secondsLeft;
    };
    // Out-of-range times are clamped, not rejected. Negative values, the hexadecimal -1 and text
    // with no number give 0 minutes and so -5 seconds. Huge numbers, even 10,000 nines or a
    // hexadecimal value past 32 bits, give the 99-minute cap of 5935 seconds.
    const Case cases[] = {
        {"-5", "-5", -5},  // no time at all, as for a missing line
        {"99999", "99999", 99 * 60 - 5},
        {"-99999", "-99999", -5},
        {"twelve digits", "999999999999", 99 * 60 - 5},
        {"10,000 digits", tenThousandNines, 99 * 60 - 5},
        {"hexadecimal -1", "&HFFFF", -5},
        {"hexadecimal beyond 32 bits", "&H123456789", 99 * 60 - 5},
        {"a word", "UNLIMITED", -5},
    };
    // Each format gets every case by overwriting its own minutesLine; the name and stage 8 show
    // that the rest of the file was still read.
    for (SampleMaker maker : kAllFormats) {
        for (const Case& c : cases) {
            Sample sample = maker();
            SCOPED_TRACE(std::string(sample.file) + " " + c.what);
            SetLine(sample.lines, sample.minutesLine, c.text);
            TestSession t;
            Prepare(t.s, t.dir, sample.file, Join(sample.lines, "\r\n"));
            ReadDropFile(t.s);
            EXPECT_EQ(t.s.time.secondsLeft, c.secondsLeft);
            EXPECT_EQ(t.s.door.callerName, sample.want.name);
            EXPECT_EQ(t.s.door.startupStage, 8);
        }
    }
}

TEST(DropFileBadInput, NamesKeepTheirLengthAndLoseControlBytes) {
    // Holds escape sequences, a NUL, a bell, a delete, a backspace and a tab; each control byte
    // turns into one blank, and the leading blank is not trimmed, so the expected name is as long
    // as the line.
    const std::string hostile = std::string("\x1b[2J\x1b[1;31mMAL") + '\0' + "LORY\x07\x7f\x08\tX";
    const std::string longName = "BARTHOLOMEW ALEXANDER FITZWILLIAM-SMYTHE III";
    const std::string hugeName(10000, 'Q');
    struct Case {
        const char* what;
        std::string line;
        std::string name;
    };
    // Names are not cut to 30 characters, but a 10,000-character line is cut to kMaxDropFileLine
    // by the line split; DORINFO then adds " BRISTEDT" through nameAfter.
    const Case cases[] = {
        {"escape sequences and control bytes", hostile, " [2J [1;31mMAL LORY    X"},
        {"longer than 30 characters", longName, longName},
        {"10,000 characters", hugeName, std::string(kMaxDropFileLine, 'Q')},
        {"CP437 letters stay", "J\x9aRGEN M\x94LLER", "J\x9aRGEN M\x94LLER"},
    };
    for (SampleMaker maker : kAllFormats) {
        for (const Case& c : cases) {
            Sample sample = maker();
            SCOPED_TRACE(std::string(sample.file) + " " + c.what);
            SetLine(sample.lines, sample.nameLine, c.line);
            TestSession t;
            Prepare(t.s, t.dir, sample.file, Join(sample.lines, "\r\n"));
            ReadDropFile(t.s);
            EXPECT_EQ(t.s.door.callerName, c.name + sample.nameAfter);
            EXPECT_FALSE(HasControlBytes(t.s.door.callerName));
        }
    }
}

TEST(DropFileBadInput, SpeedAndNodeLoseControlBytes) {
    struct Case {
        SampleMaker sample;
        size_t line;
        std::string text;
        std::string baud;
        std::string node;
    };
    // Control bytes in the speed and node become blanks and the result is trimmed, so the bell's
    // blank after "38400 [5m" goes. CHAIN.TXT's "19200\r" keeps its CR as line text until the CR
    // is blanked and trimmed away. DORINFO's word split works on the raw line, so the ESC inside
    // its first word shows up as the blank in "38400 [2J".
    const Case cases[] = {
        {DoorSys, 2, "38400\x1b[5m\x07", "38400 [5m", kNodeBefore},
        {SfDoors, 5, "\x1b" "14400", "Local", kNodeBefore},  // a leading control byte makes no number: local
        {ChainTxt, 20, "19200\r", "19200", kNodeBefore},
        {DorInfo, 5, "38400\x1b[2J BAUD", "38400 [2J", kNodeBefore},
        {Door32, 3, "\t115200\x1b", "115200", "4"},
        {Door32, 11, "4\x1b[H", "115200", "4 [H"},
    };
    for (const Case& c : cases) {
        Sample sample = c.sample();
        SCOPED_TRACE(std::string(sample.file) + " line " + std::to_string(c.line));
        SetLine(sample.lines, c.line, c.text);
        TestSession t;
        Prepare(t.s, t.dir, sample.file, Join(sample.lines, "\r\n"));
        ReadDropFile(t.s);
        EXPECT_EQ(t.s.door.baudText, c.baud);
        EXPECT_EQ(t.s.door.nodeText, c.node);
        EXPECT_FALSE(HasControlBytes(t.s.door.baudText));
        EXPECT_FALSE(HasControlBytes(t.s.door.nodeText));
    }
}

// Bytes from a fixed generator, every value possible.
std::string Garbage(uint32_t seed, size_t n) {
    // A linear congruential generator with fixed constants; each step keeps the top byte of the
    // wrapping 32-bit state, so one seed always gives the same bytes and any byte value can
    // appear.
    std::string out;
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        out.push_back(static_cast<char>(x >> 24));
    }
    return out;
}

// Forty lines of garbage without line ends or Ctrl-Z inside them.
std::string GarbageLines(uint32_t seed) {
    Lines lines;
    for (uint32_t i = 0; i < 40; ++i) {
        // Line i is 1 + (i * 37) % 300 bytes long, for example 1 for i = 0, 38 for i = 1 and 34
        // for i = 9, each line seeded differently. CR, LF and Ctrl-Z are turned into ESC, so
        // exactly 40 lines come out, below the line limit.
        std::string line = Garbage(seed + i, 1 + (i * 37) % 300);
        for (char& c : line)
            if (c == '\r' || c == '\n' || c == '\x1a') c = '\x1b';
        lines.push_back(line);
    }
    return Join(lines, "\r\n");
}

TEST(DropFileBadInput, EmptyAndGarbageFilesGiveASaneCallerOrTheStageMessage) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Raw garbage may hold enough line ends to pass kDropFileLines, which is why the test accepts
    // the too-many-lines stop as well as a completed read.
    const Case cases[] = {
        {"empty file", ""},
        {"one empty line", "\r\n"},
        {"only Ctrl-Z", "\x1a"},
        {"garbage lines", GarbageLines(7)},
        {"more garbage lines", GarbageLines(1234567)},
        {"raw garbage", Garbage(99, 5000)},
        {"a long run of garbage", Garbage(3, 300000)},
        {"NUL bytes", std::string(2000, '\0')},
    };
    for (SampleMaker maker : kAllFormats) {
        const char* name = maker().file;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.what);
            TestSession t;
            t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
            Prepare(t.s, t.dir, name, c.bytes);
            bool ended = false;
            try {
                ReadThroughTrap(t.s);
            } catch (const ProgramExit&) {
                ended = true;
            }
            if (ended) {  // only a file of too many lines may end the start-up
                EXPECT_EQ(t.s.door.startupStage, 4);
                EXPECT_TRUE(t.screen() == MessageScreen(16));
                continue;
            }
            EXPECT_EQ(t.s.door.startupStage, 8);
            EXPECT_FALSE(HasControlBytes(t.s.door.callerName));
            EXPECT_FALSE(HasControlBytes(t.s.door.baudText));
            EXPECT_FALSE(HasControlBytes(t.s.door.nodeText));
            // A name is at most one cut line, or two cut lines joined by a blank for DORINFO,
            // hence kMaxDropFileLine * 2 + 1.
            EXPECT_LE(t.s.door.callerName.size(), kMaxDropFileLine * 2 + 1);
            EXPECT_GE(t.s.time.secondsLeft, -5);
            EXPECT_LE(t.s.time.secondsLeft, 99 * 60 - 5);
            EXPECT_TRUE(t.s.screen.displayMode == 0 || t.s.screen.displayMode == 1);
            // localMode and the baud text "Local" must agree, whichever way the garbage is read.
            EXPECT_EQ(t.s.door.localMode, t.s.door.baudText == "Local");
        }
    }
}

TEST(DropFileBadInput, EmptyFileReadsAsEmptyLines) {
    struct Case {
        SampleMaker sample;
        bool local;
    };
    // Every line reads as empty: no name, no time, no ANSI; only formats whose local test is
    // "the number 0" find a local session in an empty line.
    for (const Case& c : {Case{DoorSys, false}, Case{CallInfo, false}, Case{SfDoors, true}, Case{ChainTxt, false},
                          Case{DorInfo, false}, Case{Door32, true}}) {
        const char* name = c.sample().file;
        SCOPED_TRACE(name);
        TestSession t;
        Prepare(t.s, t.dir, name, "");
        ReadDropFile(t.s);
        // TrimBlanks is needed because DORINFO joins two empty halves with a blank.
        EXPECT_EQ(TrimBlanks(t.s.door.callerName), "");
        EXPECT_EQ(t.s.time.secondsLeft, -5);
        EXPECT_EQ(t.s.door.localMode, c.local);
        EXPECT_EQ(t.s.screen.displayMode, name == std::string("DORINFO1.DEF") ? 1 : 0);  // only "0" means no ANSI there
    }
}

}  // namespace
}  // namespace quill
