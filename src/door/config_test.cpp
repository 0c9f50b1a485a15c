/*
 * Tests the configuration reader against in-memory text and real files in a temporary game
 * directory. The tests call SplitConfigLines for line ends, limits and Ctrl-Z, DeriveDoorConfig
 * and SplitCommPort for trimming, the multi-node flag and environment substitution, and
 * DeriveGameSettings for range and rounding rules. They also test the file-level ReadDoorConfig
 * and ReadGameSettings, including a wait on another node's exclusive lock, and check that
 * ParseConfig and FormatConfig give the same text back. Failures are compared by RunTimeError
 * number, and each case builds a fresh TestSession so no state carries over.
 */
#include "door/config.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/errors.h"
#include "platform/files.h"
#include "terminal/error_trap.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;
using testing::ReleasingClock;
using testing::ScopedEnv;

std::vector<std::string> SampleLines() {
    return {"1", "N", "Harbor Lantern BBS", "Odile Marsh", "DOOR.SYS", "C:\\BBS\\", "LOG", "C:\\BULL\\Q.ASC",
            "C:\\BULL\\Q.ANS", "PCBoard", "This door dedicated by Odile Marsh", "40", "2", "31"};
}

// Puts `end` after every line, including the last, so the text always ends with a line end; the
// "\n" argument gives LF-only files.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string out;
    for (const auto& l : lines) out += l + end;
    return out;
}

// Returns 0 when the body finishes without a RunTimeError; any other exception is not caught and
// fails the test.
int RunTimeErrorNumber(const std::function<void()>& body) {
    try {
        body();
    } catch (const RunTimeError& e) {
        return e.number;
    }
    return 0;
}

TEST(ConfigLines, LineEndsAndLimits) {
    struct Case {
        const char* what;
        std::string text;
        size_t count;
        // An empty `expected` makes the case expect the past-end error instead of a result.
        std::vector<std::string> expected;  // empty: past the end of the file
    };
    // With 45 bytes past the limit, this line should come back cut to exactly kMaxConfigLine 'x's,
    // and the next line "z" should still be read on its own.
    std::string longLine(kMaxConfigLine + 45, 'x');
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\nc\r\n", 3, {"a", "b", "c"}},
        {"LF alone", "a\nb\nc\n", 3, {"a", "b", "c"}},
        {"mixed ends", "a\r\nb\nc\r\n", 3, {"a", "b", "c"}},
        {"CR alone", "a\rb\r", 2, {"a", "b"}},
        {"empty lines count", "\r\n\r\nx\r\n", 3, {"", "", "x"}},
        {"last line without an end", "a\r\nb", 2, {"a", "b"}},
        {"lines beyond are ignored", "a\r\nb\r\nc\r\nd\r\n", 2, {"a", "b"}},
        {"commas and quotes are text", "\"x\", y\r\n", 1, {"\"x\", y"}},
        {"too few lines", "a\r\nb\r\n", 3, {}},
        {"a final line end adds no line", "a\r\n", 2, {}},
        {"empty file", "", 1, {}},
        {"Ctrl-Z ends the file", "a\r\nb\x1a\r\nc\r\n", 3, {}},
        {"Ctrl-Z after the lines", "a\r\nb\r\n\x1a", 2, {"a", "b"}},
        {"long line cut", longLine + "\r\nz\r\n", 2, {std::string(kMaxConfigLine, 'x'), "z"}},
    };
    // A Ctrl-Z before the requested lines are complete ends the text early, so "a", "b" then
    // Ctrl-Z gives only 2 of 3 lines and fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected.empty()) {
            EXPECT_EQ(RunTimeErrorNumber([&] { SplitConfigLines(c.text, c.count); }), kErrPastEndOfFile);
        } else {
            EXPECT_EQ(SplitConfigLines(c.text, c.count), c.expected);
        }
    }
}

TEST(ConfigDerive, TrimsAndFormsTheDropFilePath) {
    TestSession t;
    auto lines = SampleLines();
    lines[0] = "  2/5  ";
    lines[2] = "\t Harbor Lantern BBS  ";
    lines[3] = "  Odile Marsh ";
    lines[4] = " DOOR.SYS ";
    lines[5] = " C:\\BBS ";  // no final backslash: nothing is added
    lines[6] = " log ";
    ASSERT_TRUE(DeriveDoorConfig(t.s.door, lines));
    EXPECT_EQ(t.s.door.config.commPort, "2/5");
    EXPECT_EQ(t.s.door.config.bbsName, "Harbor Lantern BBS");
    EXPECT_EQ(t.s.door.config.sysopName, "Odile Marsh");
    EXPECT_EQ(t.s.door.config.keepLog, "log");
    EXPECT_EQ(t.s.door.dropFilePath, "C:\\BBSDOOR.SYS");
    EXPECT_FALSE(t.s.door.multiNode);
    EXPECT_EQ(t.s.door.nodeText, "");
    SplitCommPort(t.s.door);
    EXPECT_EQ(t.s.door.portText, "2");
    EXPECT_EQ(t.s.door.irqText, "5");
    t.s.door.config.commPort = "&H2E8/5";
    SplitCommPort(t.s.door);
    EXPECT_EQ(t.s.door.portText, "&H2E8");
    EXPECT_EQ(t.s.door.irqText, "5");
    // Without a "/" the whole value is the port and irqText is left empty.
    t.s.door.config.commPort = "3";
    SplitCommPort(t.s.door);
    EXPECT_EQ(t.s.door.portText, "3");
    EXPECT_EQ(t.s.door.irqText, "");
}

TEST(ConfigDerive, MultiNodeLineAndComment) {
    struct Case {
        const char* line2;
        bool multiNode;
    };
    for (const Case& c : {Case{" y ", true}, Case{"Y", true}, Case{"N", false}, Case{"YES", false}, Case{"", false}}) {
        SCOPED_TRACE(c.line2);
        TestSession t;
        auto lines = SampleLines();
        lines[1] = c.line2;
        ASSERT_TRUE(DeriveDoorConfig(t.s.door, lines));
        EXPECT_EQ(t.s.door.multiNode, c.multiNode);
    }
    TestSession t;
    auto lines = SampleLines();
    std::string comment = "This door dedicated by the night shift of the harbour";  // 54 characters
    // The blanks are trimmed before the cut, so the 54-character comment keeps its first 50
    // characters, not 47 after three leading blanks.
    lines[10] = "   " + comment + std::string(6, ' ');
    ASSERT_TRUE(DeriveDoorConfig(t.s.door, lines));
    EXPECT_EQ(t.s.door.config.commentLine, comment.substr(0, 50));
    lines[10] = std::string(40, ' ') + "Short";
    ASSERT_TRUE(DeriveDoorConfig(t.s.door, lines));
    EXPECT_EQ(t.s.door.config.commentLine, "Short");
}

TEST(ConfigDerive, EnvironmentSubstitution) {
    struct Case {
        const char* what;
        bool multiNode;
        const char* port;
        const char* dir;
        const char* portValue;  // QDTEST_PORT, null: unset
        const char* nodeValue;  // QDTEST_NODE, null: unset
        bool ok;
        const char* wantPort;
        const char* wantPath;
        const char* wantNode;
    };
    const Case cases[] = {
        {"node set", true, "1", "C:\\BBS\\NODE%QDTEST_NODE%\\", nullptr, "3", true, "1", "C:\\BBS\\NODE3\\DOOR.SYS",
         "3"},
        {"node value trimmed", true, "1", "C:\\N%QDTEST_NODE%\\", nullptr, " 12 ", true, "1", "C:\\N12\\DOOR.SYS",
         "12"},
        {"node unset", true, "1", "C:\\BBS\\NODE%QDTEST_NODE%\\", nullptr, nullptr, true, "1",
         "C:\\BBS\\NODE%QDTEST_NODE%\\DOOR.SYS", ""},
        {"node blank", true, "1", "C:\\N%QDTEST_NODE%\\", nullptr, "   ", true, "1", "C:\\N%QDTEST_NODE%\\DOOR.SYS",
         ""},
        {"port set", true, "%QDTEST_PORT%", "C:\\BBS\\", "2", nullptr, true, "2", "C:\\BBS\\DOOR.SYS", ""},
        {"port replaces the whole value", true, "x%QDTEST_PORT%y", "C:\\", "&H3F8/4", nullptr, true, "&H3F8/4",
         "C:\\DOOR.SYS", ""},
        {"port unset", true, "%QDTEST_PORT%", "C:\\", nullptr, nullptr, true, "%QDTEST_PORT%", "C:\\DOOR.SYS", ""},
        {"single node keeps the signs", false, "%QDTEST_PORT%", "C:\\N%QDTEST_NODE%\\", "2", "3", true, "%QDTEST_PORT%",
         "C:\\N%QDTEST_NODE%\\DOOR.SYS", ""},
        {"single node, lone sign", false, "%QDTEST_PORT", "C:\\N%\\", nullptr, nullptr, true, "%QDTEST_PORT",
         "C:\\N%\\DOOR.SYS", ""},
        {"only the first pair", true, "1", "C:\\%QDTEST_NODE%\\%QDTEST_NODE%\\", nullptr, "7", true, "1",
         "C:\\7\\%QDTEST_NODE%\\DOOR.SYS", "7"},
        {"port without partner", true, "%QDTEST_PORT", "C:\\", "2", nullptr, false, nullptr, nullptr, nullptr},
        {"path without partner", true, "1", "C:\\NODE%QDTEST_NODE\\", nullptr, "3", false, nullptr, nullptr, nullptr},
    };
    // ScopedEnv sets the variable for this case only, and a null value leaves it unset. A fresh
    // session per case keeps the results of one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv port("QDTEST_PORT", c.portValue);
        ScopedEnv node("QDTEST_NODE", c.nodeValue);
        TestSession t;
        auto lines = SampleLines();
        lines[0] = c.port;
        lines[1] = c.multiNode ? "Y" : "N";
        lines[5] = c.dir;
        ASSERT_EQ(DeriveDoorConfig(t.s.door, lines), c.ok);
        // A failed derivation leaves nothing to check; the test only expects the false result.
        if (!c.ok) continue;
        EXPECT_EQ(t.s.door.config.commPort, c.wantPort);
        EXPECT_EQ(t.s.door.dropFilePath, c.wantPath);
        EXPECT_EQ(t.s.door.nodeText, c.wantNode);
    }
}

TEST(ConfigFile, ReadsElevenLinesOfAFile) {
    TestSession t;
    auto lines = SampleLines();
    lines[2] = "  Harbor Lantern BBS";
    lines.resize(11);  // lines 12 to 14 are not needed at start-up
    t.dir.write("QUILL-DR.CFG", Join(lines, "\n"));
    ReadDoorConfig(t.s);
    EXPECT_EQ(t.s.door.config.bbsName, "Harbor Lantern BBS");
    EXPECT_EQ(t.s.door.config.commentLine, "This door dedicated by Odile Marsh");
    EXPECT_EQ(t.s.door.dropFilePath, "C:\\BBS\\DOOR.SYS");

    // Ten lines is one short of what ReadDoorConfig requires, which gives the past-end error.
    lines.resize(10);
    t.dir.write("QUILL-DR.CFG", Join(lines));
    EXPECT_EQ(RunTimeErrorNumber([&] { ReadDoorConfig(t.s); }), kErrPastEndOfFile);
}

TEST(ConfigFile, GarbageAndHugeFilesFailCleanly) {
    TestSession t;
    // Every byte value, no line ends beyond the ones inside: read as text or reported past the end.
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) & 0xFF);
    t.dir.write("QUILL-DR.CFG", garbage);
    // With bytes of every kind, the only result this test accepts is a successful read or the
    // past-end error.
    int number = RunTimeErrorNumber([&] { ReadDoorConfig(t.s); });
    EXPECT_TRUE(number == 0 || number == kErrPastEndOfFile) << number;

    // One enormous line: cut, and the file is short of lines.
    t.dir.write("QUILL-DR.CFG", std::string(4 << 20, 'A'));
    EXPECT_EQ(RunTimeErrorNumber([&] { ReadDoorConfig(t.s); }), kErrPastEndOfFile);

    // Enormous lines among normal ones keep 255 bytes each.
    auto lines = SampleLines();
    // An oversized line is cut, and the next line still starts at its own line end.
    lines[2] = std::string(100000, 'B');
    t.dir.write("QUILL-DR.CFG", Join(lines));
    ReadDoorConfig(t.s);
    EXPECT_EQ(t.s.door.config.bbsName, std::string(kMaxConfigLine, 'B'));
    EXPECT_EQ(t.s.door.config.sysopName, "Odile Marsh");
}

TEST(GameSettings, RangeRules) {
    struct Case {
        const char* line12;
        const char* line13;
        const char* line14;
        int hands, extra, ahead;
    };
    // Worked cases: "0" or "100" hands are out of 1-99 and become 99, and day "0" or "32" becomes
    // 31. Halves round to even ("40.5" gives 40, "41.5" gives 42, "25.5" gives 26). Extra days are
    // clamped to 16 bits (99999 gives 32767), "&H14" reads as 20, and a hex value too large to
    // read hits the upper limits.
    const Case cases[] = {
        {"40", "2", "31", 40, 2, 31},
        {"0", "45", "0", 99, 45, 31},
        {"100", "0", "32", 99, 0, 31},
        {"abc", "abc", "abc", 99, 0, 31},
        {"-5", "-3", "-1", 99, -3, 31},
        {"40.5", "2.5", "25.5", 40, 2, 26},
        {"41.5", "3.5", "24.5", 42, 4, 24},
        {"12.5", "1", "1", 12, 1, 1},
        {"13.5", "31", "31", 14, 31, 31},
        {"  40 hands a day", " 2 days", " 20th", 40, 2, 20},
        {"99", "99999", "40", 99, 32767, 31},
        {"99999", "-99999", "&H14", 99, -32768, 20},
        {"&H123456789", "&H123456789", "&H123456789", 99, 32767, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line12) + " / " + c.line13 + " / " + c.line14);
        TestSession t;
        DeriveGameSettings(t.s.door, c.line12, c.line13, c.line14);
        EXPECT_EQ(t.s.door.handsPerDay, c.hands);
        EXPECT_EQ(t.s.door.extraDaysPerDay, c.extra);
        EXPECT_EQ(t.s.door.playAheadStartDay, c.ahead);
    }
}

// The second reading needs all 14 lines; with 13 it fails past the end.
TEST(GameSettings, SecondReadingOfTheFile) {
    TestSession t;
    auto lines = SampleLines();
    lines[11] = "25";
    lines[12] = "3";
    lines[13] = "20";
    t.dir.write("QUILL-DR.CFG", Join(lines));
    ReadGameSettings(t.s);
    EXPECT_EQ(t.s.door.handsPerDay, 25);
    EXPECT_EQ(t.s.door.extraDaysPerDay, 3);
    EXPECT_EQ(t.s.door.playAheadStartDay, 20);

    lines.resize(13);
    t.dir.write("QUILL-DR.CFG", Join(lines));
    EXPECT_EQ(RunTimeErrorNumber([&] { ReadGameSettings(t.s); }), kErrPastEndOfFile);
}

// In multi-node operation the file is opened shared, and another handle holds it exclusively. The
// clock is given that handle with releaseAfter set to 3, and the test expects exactly 3 waits
// before the read succeeds, with shareRetryCount at 0 afterwards.
TEST(GameSettings, MultiNodeWaitsForAnotherNodesLock) {
    TestSession t;
    ReleasingClock clock;
    SessionState s(t.console, t.keyboard, t.line, clock, t.files, t.random);
    s.door.gameDir = t.dir.path();
    s.door.multiNode = true;
    t.dir.write("QUILL-DR.CFG", Join(SampleLines()));
    PosixFileSystem otherNode;
    auto held = otherNode.open(t.dir.file("QUILL-DR.CFG"), OpenMode::ReadWrite, ShareMode::Exclusive);
    clock.held = &held;
    clock.releaseAfter = 3;
    ReadGameSettings(s);
    EXPECT_EQ(clock.waits, 3);
    EXPECT_EQ(s.door.handsPerDay, 40);
    EXPECT_EQ(s.ending.shareRetryCount, 0);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Checks the installed sample file: every LF must follow a CR, there must be exactly 14 line ends,
// and both readings must succeed with the expected single-node values.
TEST(ConfigFile, ShippedSampleIsALocalSingleNodeBoardWithTheLogOn) {
    testing::TestSession t;
    t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.CFG");
    std::string text = t.dir.read("QUILL-DR.CFG");
    size_t lineEnds = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            // The i > 0 check keeps a LF at the very start from reading before the text.
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
            ++lineEnds;
        }
    EXPECT_EQ(lineEnds, 14u);
    ReadDoorConfig(t.s);
    ReadGameSettings(t.s);
    EXPECT_FALSE(t.s.door.multiNode);
    EXPECT_EQ(t.s.door.config.keepLog, "LOG");
    EXPECT_FALSE(t.s.door.config.bbsName.empty());
    EXPECT_FALSE(t.s.door.config.sysopName.empty());
    EXPECT_EQ(t.s.door.handsPerDay, 40);
    EXPECT_EQ(t.s.door.extraDaysPerDay, 2);
    EXPECT_EQ(t.s.door.playAheadStartDay, 25);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(ConfigText, ParsedAndFormattedBackLineForLine) {
    const std::vector<std::string> lines = {" 0 ", "y", "Harbor Lantern BBS  ", "Odile Marsh", "door32.sys",
                                            "/bbs/node1/", "LOG", "/bbs/b.asc", "/bbs/b.ans", "Synchronet",
                                            std::string(60, 'c'), "40", " 2", "31x"};
    const DoorConfig c = ParseConfig(lines);
    EXPECT_EQ(c.commPort, "0");
    EXPECT_EQ(c.multiNodeText, "Y");
    EXPECT_EQ(c.bbsName, "Harbor Lantern BBS");
    EXPECT_EQ(c.commentLine, std::string(50, 'c'));
    EXPECT_EQ(c.extraDaysText, " 2");  // lines 12 to 14 as they stand
    EXPECT_EQ(FormatConfig(c),
              "0\r\nY\r\nHarbor Lantern BBS\r\nOdile Marsh\r\ndoor32.sys\r\n/bbs/node1/\r\nLOG\r\n"
              "/bbs/b.asc\r\n/bbs/b.ans\r\nSynchronet\r\n" +
                  std::string(50, 'c') + "\r\n40\r\n 2\r\n31x\r\n");
    // Formatting what was parsed and parsing it again changes nothing.
    const std::string text = FormatConfig(c);
    // Reading formatted text back with SplitConfigLines must reproduce it byte for byte, since
    // formatting what was parsed changes nothing.
    EXPECT_EQ(FormatConfig(ParseConfig(SplitConfigLines(text, 14))), text);
}

}  // namespace
}  // namespace quill
