#include "terminal/help_art.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/errors.h"
#include "platform/console.h"
#include "testing/fakes.h"
#include "tools/slb_source.h"

namespace quill {
namespace {

using testing::TestSession;

// A text library whose help frame and prompts are short markers, easy to find in the caller's stream.
void InstallMarkerLibrary(TestSession& ts) {
    std::map<int, SourceMessage> messages;
    messages[18] = {"help-frame", CompileMessageSource("<FRAME>")};
    messages[19] = {"help-more", CompileMessageSource("{P 23,1}<MORE>")};
    messages[20] = {"help-end", CompileMessageSource("{P 23,26}<END>")};
    ts.dir.write("QUILL-DR.SLB", BuildLibrary(messages));
}

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
    return text;
}

// What the caller saw of the help text: each positioned write with its row, column and text, and
// the prompts in between. Blanked rows (position then ESC [K) are left out.
struct Write {
    int row, col;
    std::string text;
};
struct HelpStream {
    std::vector<std::vector<Write>> pages;  // the writes before each prompt
    std::vector<std::string> prompts;       // "MORE" or "END", in order
};

HelpStream ParseHelpStream(const std::string& sent) {
    HelpStream out;
    out.pages.emplace_back();
    static const std::regex token("\x1b\\[(\\d+);(\\d+)H([^\x1b<]*)(\x1b\\[K)?|<(MORE|END)>");
    for (auto it = std::sregex_iterator(sent.begin(), sent.end(), token); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[5].matched) {
            out.prompts.push_back(m[5]);
            out.pages.emplace_back();
        } else if (!m[4].matched && m[3].length() > 0) {
            out.pages.back().push_back({std::stoi(m[1]), std::stoi(m[2]), m[3]});
        }
    }
    return out;
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallMarkerLibrary(ts);
        ts.makeRemote();
    }
    TestSession ts;
};

TEST_F(HelpTest, FortyLinesMakePagesOfEighteenEighteenAndFour) {
    ts.dir.write("QUILL-DR.HPS", NumberedLines(40));
    ts.line.receive("x 7");  // a key for each prompt
    ts.s.table.atTable = true;
    ShowHelp(ts.s, 14);

    EXPECT_FALSE(ts.s.table.atTable);
    HelpStream h = ParseHelpStream(ts.line.sent);
    ASSERT_EQ(h.prompts, (std::vector<std::string>{"MORE", "MORE", "END"}));
    ASSERT_EQ(h.pages.size(), 4u);
    const size_t expectedSizes[] = {18, 18, 4, 0};
    int lineNumber = 1;
    for (size_t p = 0; p < 4; ++p) {
        ASSERT_EQ(h.pages[p].size(), expectedSizes[p]) << "page " << p + 1;
        for (size_t i = 0; i < h.pages[p].size(); ++i, ++lineNumber) {
            EXPECT_EQ(h.pages[p][i].row, static_cast<int>(i) + 4);
            EXPECT_EQ(h.pages[p][i].col, 1);
            EXPECT_EQ(h.pages[p][i].text, "Line " + std::to_string(lineNumber));
        }
    }
    // Between pages rows 4 to 21 and the prompt row are blanked; after the end prompt only its part
    // of row 23 from column 26.
    std::string afterFirstMore = ts.line.sent.substr(ts.line.sent.find("<MORE>"));
    for (int r : {4, 12, 21, 23})
        EXPECT_NE(afterFirstMore.find("\x1b[" + std::to_string(r) + ";1H\x1b[K"), std::string::npos) << r;
    EXPECT_NE(ts.line.sent.find("<END>\x1b[23;26H\x1b[K"), std::string::npos);

    // The local screen holds the last page only, in the text colour.
    EXPECT_EQ(ts.row(4).substr(0, 8), "Line 37 ");
    EXPECT_EQ(ts.row(7).substr(0, 8), "Line 40 ");
    EXPECT_EQ(ts.row(8), std::string(80, ' '));
    EXPECT_EQ(ts.console.cell(4, 1).attr, 14);
    EXPECT_EQ(ts.row(23).substr(25), std::string(55, ' '));
}

TEST_F(HelpTest, AbortAtTheFirstPromptEndsAtOnce) {
    for (const char* key : {"a", "A"}) {
        SCOPED_TRACE(key);
        ts.line.sent.clear();
        ts.dir.write("QUILL-DR.HPS", NumberedLines(40));
        ts.line.receive(std::string(key) + "xyz");
        ShowHelp(ts.s, 15);
        HelpStream h = ParseHelpStream(ts.line.sent);
        EXPECT_EQ(h.prompts, std::vector<std::string>{"MORE"});
        EXPECT_EQ(ts.line.sent.find("Line 19"), std::string::npos);
        EXPECT_EQ(ts.line.sent.find("\x1b[K"), std::string::npos);  // the page stays on screen
        EXPECT_EQ(ts.row(21).substr(0, 8), "Line 18 ");
        // Only the abort key was taken.
        EXPECT_TRUE(ts.line.byteReady());
        while (ts.line.byteReady()) ts.line.readByte();
    }
}

TEST_F(HelpTest, CentringLinesSetTheColumnForTheLinesAfterThem) {
    const std::string longCentred = "~" + std::string(99, 'W');
    const std::string longPlain(120, 'p');
    ts.dir.write("QUILL-DR.HPS", "before\r\n~HOW TO PLAY.\r\nunder it\r\n" + longPlain + "\r\n" + longCentred +
                                     "\r\nafter the wide one\r\n");
    ts.line.receive("x");
    ShowHelp(ts.s, 15);

    HelpStream h = ParseHelpStream(ts.line.sent);
    ASSERT_EQ(h.pages[0].size(), 6u);
    struct Expected {
        int row, col;
        std::string text;
    };
    const Expected expected[] = {
        {4, 1, "before"},
        {5, 34, " HOW TO PLAY."},      // 13 characters: 40 - 6
        {6, 34, "under it"},           // the column stays
        {7, 34, std::string(47, 'p')},  // cut at column 80
        {8, 1, " " + std::string(79, 'W')},  // wider than the screen: from column 1, cut at 80
        {9, 1, "after the wide one"},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(h.pages[0][i].row, expected[i].row) << i;
        EXPECT_EQ(h.pages[0][i].col, expected[i].col) << i;
        EXPECT_EQ(h.pages[0][i].text, expected[i].text) << i;
    }
    // Nothing spilled onto the next row of the local screen.
    EXPECT_EQ(ts.row(7), std::string(33, ' ') + std::string(47, 'p'));
    EXPECT_EQ(ts.row(8), " " + std::string(79, 'W'));
    EXPECT_EQ(ts.row(9).substr(0, 19), "after the wide one ");
}

TEST_F(HelpTest, AnyLineEndAndStrayControlBytesAreHandled) {
    std::string text = "one\rtwo\nthree\r\n\r\nfive";
    text += '\0';
    text += "six\x1b[2J\x07x\ttab\x03";
    text += "\r\nlast line without an end";
    ts.dir.write("QUILL-DR.HPS", text);
    ts.line.receive("x");
    ShowHelp(ts.s, 15);

    EXPECT_EQ(ts.row(4).substr(0, 4), "one ");
    EXPECT_EQ(ts.row(5).substr(0, 4), "two ");
    EXPECT_EQ(ts.row(6).substr(0, 6), "three ");
    EXPECT_EQ(ts.row(7), std::string(80, ' '));
    // Control bytes become blanks (a tab runs to the next multiple of 8); the suit glyph stays.
    EXPECT_EQ(ts.row(8).substr(0, 21), "five six [2J x  tab\x03 ");
    EXPECT_EQ(ts.row(9).substr(0, 24), "last line without an end");
    EXPECT_EQ(ts.row(10), std::string(80, ' '));
    HelpStream h = ParseHelpStream(ts.line.sent);
    EXPECT_EQ(h.pages[0].size(), 5u);  // the empty line only moves the cursor
    EXPECT_EQ(ts.line.sent.find('\0'), std::string::npos);
    EXPECT_EQ(ts.line.sent.find('\x07'), std::string::npos);
    EXPECT_EQ(ts.line.sent.find("\x1b[2J", ts.line.sent.find("<FRAME>")), std::string::npos);
}

TEST_F(HelpTest, CtrlZEndsTheText) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> prompts;
        size_t firstPageLines;
    };
    // The Ctrl-Z is no line of its own: 17 lines and a Ctrl-Z fit one page.
    const Case cases[] = {
        {"a page less one line, then Ctrl-Z", NumberedLines(17) + "\x1a", {"END"}, 17},
        {"Ctrl-Z, padding and more lines", NumberedLines(17) + "\x1a\x1a\r\nLine 18 junk\r\n", {"END"}, 17},
        {"Ctrl-Z inside a line", NumberedLines(3) + "Line 4\x1a and junk\r\nmore\r\n", {"END"}, 4},
        {"Ctrl-Z at the start", "\x1aLine 1 junk\r\n", {"END"}, 0},
        {"a full page ends with its prompt, Ctrl-Z or not", NumberedLines(18) + "\x1a", {"MORE", "END"}, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ts.line.sent.clear();
        ts.dir.write("QUILL-DR.HPS", c.file);
        ts.line.receive("xx");
        ShowHelp(ts.s, 15);
        while (ts.line.byteReady()) ts.line.readByte();
        HelpStream h = ParseHelpStream(ts.line.sent);
        EXPECT_EQ(h.prompts, c.prompts);
        ASSERT_FALSE(h.pages.empty());
        EXPECT_EQ(h.pages[0].size(), c.firstPageLines);
        if (c.firstPageLines > 0) {
            EXPECT_EQ(h.pages[0].back().text, "Line " + std::to_string(c.firstPageLines));
        }
        EXPECT_EQ(ts.line.sent.find("junk"), std::string::npos);
    }
}

TEST_F(HelpTest, MissingHelpFileIsFileNotFound) {
    try {
        ShowHelp(ts.s, 15);
        FAIL() << "no error";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, kErrFileNotFound);
    }
}

TEST_F(HelpTest, ReadsWhileAnotherNodeReadsTheFile) {
    ts.dir.write("QUILL-DR.HPS", NumberedLines(3));
    ts.s.door.multiNode = true;
    auto other = ts.files.open(ts.dir.file("QUILL-DR.HPS"), OpenMode::Read, ShareMode::DenyNone);
    ts.line.receive("x");
    ShowHelp(ts.s, 15);
    EXPECT_EQ(ParseHelpStream(ts.line.sent).pages[0].size(), 3u);
}

TEST(HelpShipped, TheInstructionsFitTheirPages) {
    TestSession ts;
    ts.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    ts.installGameFile(QUILL_GAME_DIR, "QUILL-DR.HPS");
    ts.makeRemote();
    ts.line.receive("xxxxxxxx");
    ShowHelp(ts.s, 15);
    // Every line of text stays in rows 4 to 21 and within 80 columns on the caller's screen.
    static const std::regex pos("\x1b\\[(\\d+);(\\d+)H([^\x1b]*)");
    std::string sent = ts.line.sent;
    int textLines = 0;
    for (auto it = std::sregex_iterator(sent.begin(), sent.end(), pos); it != std::sregex_iterator(); ++it) {
        int row = std::stoi((*it)[1]), col = std::stoi((*it)[2]);
        size_t length = static_cast<size_t>((*it)[3].length());
        EXPECT_LE(col - 1 + static_cast<int>(length), 80) << "row " << row;
        if (row >= 4 && row <= 21 && length > 0 && col == 5) ++textLines;
    }
    EXPECT_GT(textLines, 40);
    // The whole file was shown: some keys are left over.
    EXPECT_TRUE(ts.line.byteReady());
}

// --- title art -----------------------------------------------------------------------------

// The door's clear screen before a picture: black background, clear, cursor home.
const std::string kClear = "\x1b[40m\x1b[2J\x1b[1;1H";

std::string Letters(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += static_cast<char>('A' + i % 26);
    return out;
}

class TitleArtTest : public ::testing::Test {
protected:
    // What the caller received after the door's own clear screen, without the closing colour reset.
    std::string ArtSent() const {
        const std::string& sent = ts.line.sent;
        EXPECT_EQ(sent.substr(0, kClear.size()), kClear);
        std::string art = sent.substr(std::min(sent.size(), kClear.size()));
        size_t reset = art.rfind("\x1b[0m");
        if (reset != std::string::npos) art.erase(reset);
        return art;
    }
    TestSession ts;
};

TEST_F(TitleArtTest, ThousandBytesGoOutAsTwentyThreePiecesAndARemainder) {
    const std::string art = Letters(999) + "\x1a";
    ts.dir.write("QUILL-DR.ANS", art);
    ts.makeRemote();
    // Every piece is followed by one poll of the caller's keys: the seventh byte stops the picture.
    ts.line.receive("xxxxxxs");
    ShowTitleArt(ts.s);
    EXPECT_EQ(ArtSent(), art.substr(0, 7 * 43));
    EXPECT_EQ(ts.clock.waited, 0);  // no pause, no wipe

    TestSession whole;
    whole.dir.write("QUILL-DR.ANS", art);
    whole.makeRemote();
    ShowTitleArt(whole.s);
    std::string sent = whole.line.sent;
    ASSERT_EQ(sent.substr(0, kClear.size()), kClear);
    EXPECT_EQ(sent.substr(kClear.size(), 999), art.substr(0, 999));  // everything but the end-of-file byte
    EXPECT_EQ(sent.find('\x1a'), std::string::npos);
    EXPECT_GE(whole.clock.waited, 5.0);  // the pause ran
}

TEST_F(TitleArtTest, OnlyTheFirstClearScreenOfThePictureIsRemoved) {
    ts.dir.write("QUILL-DR.ANS", "ab\x1b[2Jcd\x1b[2Jef!");
    ts.makeRemote();
    ShowTitleArt(ts.s);
    EXPECT_EQ(ArtSent(), "abcd\x1b[2Jef");
}

TEST_F(TitleArtTest, ShortPicturesAndEmptyFiles) {
    struct Case {
        std::string file, sent;
    };
    const Case cases[] = {
        {"0123456789ABCDEFGHIJK!", "0123456789ABCDEFGHIJK"},  // shorter than 23: all in the remainder
        {"X", ""},                                             // only the end-of-file byte
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestSession t;
        t.dir.write("QUILL-DR.ANS", c.file);
        t.makeRemote();
        t.line.receive("q");
        ShowTitleArt(t.s);
        // The door's clear screen, then the picture and, after a picture only, the colour reset.
        ASSERT_EQ(t.line.sent.substr(0, kClear.size()), kClear);
        std::string rest = t.line.sent.substr(kClear.size());
        EXPECT_EQ(rest.substr(0, c.sent.size()), c.sent);
        if (c.sent.empty()) EXPECT_EQ(rest, "");
        else EXPECT_EQ(rest.substr(c.sent.size(), 4), "\x1b[0m");
    }
}

TEST_F(TitleArtTest, DisplayModeChoosesThePicture) {
    ts.dir.write("QUILL-DR.ANS", "colour!");
    ts.dir.write("QUILL-DR.ASC", "mono!");
    ts.makeRemote();
    struct Case {
        int mode;
        std::string expected;
    };
    for (const Case& c : {Case{1, "colour"}, Case{2, "mono"}, Case{0, ""}, Case{3, ""}}) {
        SCOPED_TRACE(c.mode);
        ts.line.sent.clear();
        ts.s.screen.displayMode = static_cast<int16_t>(c.mode);
        double waitedBefore = ts.clock.waited;
        ts.console.gotoRC(1, 1);
        ts.console.write("sysop");
        ShowTitleArt(ts.s);
        if (c.expected.empty()) {
            EXPECT_EQ(ts.line.sent, "");  // not even a clear screen
            EXPECT_EQ(ts.row(1).substr(0, 5), "sysop");
            EXPECT_EQ(ts.clock.waited, waitedBefore);
        } else {
            EXPECT_EQ(ArtSent(), c.expected);
        }
    }
}

TEST_F(TitleArtTest, MissingPictureShowsNothing) {
    ts.makeRemote();
    ts.s.screen.displayMode = 2;
    ts.dir.write("QUILL-DR.ANS", "colour only!");
    ShowTitleArt(ts.s);
    EXPECT_EQ(ts.line.sent, "");
    EXPECT_EQ(ts.clock.waited, 0);
}

TEST_F(TitleArtTest, LocalKeyStopsALocalSessionButNotARemoteOne) {
    const std::string art = Letters(460) + "\x1a";  // pieces of 20
    ts.dir.write("QUILL-DR.ANS", art);
    ts.keyboard.type("xxS");
    ShowTitleArt(ts.s);  // local session: the third piece's key stops it
    EXPECT_EQ(ts.row(1).substr(0, 60), art.substr(0, 60));
    EXPECT_EQ(ts.row(1).substr(60), std::string(20, ' '));
    EXPECT_EQ(ts.line.sent, "");
    EXPECT_EQ(ts.clock.waited, 0);

    TestSession remote;
    remote.dir.write("QUILL-DR.ANS", art);
    remote.makeRemote();
    remote.keyboard.type("s");  // replaced by the caller's (missing) key
    ShowTitleArt(remote.s);
    EXPECT_NE(remote.line.sent.find(art.substr(0, 460)), std::string::npos);
    EXPECT_GE(remote.clock.waited, 5.0);
}

TEST_F(TitleArtTest, PictureColoursDoNotOutliveIt) {
    ts.dir.write("QUILL-DR.ANS", "\x1b[5;1;31;44mHot!");
    ts.makeRemote();
    ts.s.screen.currentForeground = 7;
    ts.s.screen.currentBackground = 0;
    ts.line.receive("s");
    ShowTitleArt(ts.s);  // stopped after the first (empty) piece: nothing shown, nothing to reset
    EXPECT_EQ(ts.line.sent, kClear);

    ts.line.sent.clear();
    ShowTitleArt(ts.s);
    const std::string& sent = ts.line.sent;
    size_t art = sent.find("Hot");
    ASSERT_NE(art, std::string::npos);
    EXPECT_EQ(sent.substr(art + 3), "\x1b[0m\x1b[0;37m\x1b[40m");
    EXPECT_EQ(ts.console.attribute(), 7);
}

TEST_F(TitleArtTest, WipeBlanksRowsOneToTwentyThreeAndLeavesTheStatusLines) {
    std::string art;
    for (int r = 1; r <= 23; ++r)
        art += "\x1b[" + std::to_string(r) + ";1H" + std::string(80, static_cast<char>('a' + r));
    art += "\x1a";
    ts.console.setWindow(1, 25);
    ts.console.gotoRC(24, 1);
    ts.console.write("status line one");
    ts.console.setWindow(1, 23);
    ts.dir.write("QUILL-DR.ANS", art);
    ShowTitleArt(ts.s);
    for (int r = 1; r <= 23; ++r) {
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(ts.console.cell(r, c), (Console::Cell{' ', 7})) << "row " << r << " col " << c;
        }
    }
    EXPECT_EQ(ts.row(24).substr(0, 15), "status line one");
}

// Each of the wipe's twelve steps waits for one tick of the PC's clock, 65536 / 1193182 seconds
// (about 55 ms): the whole wipe takes two thirds of a second after the five-second pause.
TEST_F(TitleArtTest, WipeStepsLastOneClockTickEach) {
    ts.dir.write("QUILL-DR.ANS", "picture!");
    ShowTitleArt(ts.s);
    const double tick = 65536.0 / 1193182.0;
    EXPECT_NEAR(ts.clock.waited, 5.0 + 12 * tick, 1e-6);
}

// The shipped pictures fill rows 1 to 23 exactly: a 24th row or a line wider than 80 columns would
// scroll the caller's screen. Both are framed, so the corners tell.
TEST(TitleArtShipped, PicturesFitTheTextWindow) {
    for (const char* name : {"QUILL-DR.ANS", "QUILL-DR.ASC"}) {
        SCOPED_TRACE(name);
        TestSession ts;
        ts.installGameFile(QUILL_GAME_DIR, name);
        std::string art = ts.dir.read(name);
        ASSERT_GT(art.size(), 1000u);
        EXPECT_LT(art.size(), 8192u);
        EXPECT_EQ(art.back(), '\x1a');
        EXPECT_EQ(art.find('\x1a'), art.size() - 1);
        Console screen;
        screen.setWindow(1, 23);
        screen.writeAnsi(std::string_view(art).substr(0, art.size() - 1));
        EXPECT_EQ(screen.cell(1, 1).ch, 0xC9);
        EXPECT_EQ(screen.cell(1, 80).ch, 0xBB);
        EXPECT_EQ(screen.cell(23, 1).ch, 0xC8);
        EXPECT_EQ(screen.cell(23, 80).ch, 0xBC);
        for (int c = 1; c <= 80; ++c) {
            EXPECT_EQ(screen.cell(24, c).ch, ' ');
            EXPECT_EQ(screen.cell(25, c).ch, ' ');
        }
        // The picture leaves the colours reset.
        EXPECT_EQ(screen.attribute(), 7);
    }
}

// The monochrome picture is grey and white on black: a monochrome terminal shows a background
// only as reverse video, and dark grey may not show at all.
TEST(TitleArtShipped, MonochromePictureIsGreyAndWhiteOnBlack) {
    TestSession ts;
    ts.installGameFile(QUILL_GAME_DIR, "QUILL-DR.ASC");
    const std::string art = ts.dir.read("QUILL-DR.ASC");
    Console screen;
    screen.setWindow(1, 23);
    screen.writeAnsi(std::string_view(art).substr(0, art.size() - 1));
    int shown = 0;
    for (int r = 1; r <= 23; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Console::Cell cell = screen.cell(r, c);
            ASSERT_EQ(cell.attr >> 4, 0) << "row " << r << " col " << c;
            if (cell.ch == ' ') continue;
            ++shown;
            ASSERT_TRUE((cell.attr & 0x0F) == 7 || (cell.attr & 0x0F) == 15) << "row " << r << " col " << c;
        }
    }
    EXPECT_GT(shown, 600);
}

TEST(ScrollBlockTest, UpDownAndBlank) {
    struct Case {
        int lines;
        std::string row1, row2, row3;
    };
    const Case cases[] = {
        {1, "b", "c", " "},   // up
        {-1, " ", "a", "b"},  // down
        {0, " ", " ", " "},   // blank
        {5, " ", " ", " "},   // beyond the height: blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        TestSession ts;
        for (int r = 1; r <= 3; ++r) ts.console.setCell(r, 2, {static_cast<uint8_t>('a' + r - 1), 0x1E});
        ScrollBlock(ts.s.platform.console, 1, 2, 3, 2, c.lines, 0x70);
        EXPECT_EQ(std::string(1, static_cast<char>(ts.console.cell(1, 2).ch)), c.row1);
        EXPECT_EQ(std::string(1, static_cast<char>(ts.console.cell(2, 2).ch)), c.row2);
        EXPECT_EQ(std::string(1, static_cast<char>(ts.console.cell(3, 2).ch)), c.row3);
        if (c.lines == 1) {
            EXPECT_EQ(ts.console.cell(3, 2).attr, 0x70);
        }
        EXPECT_EQ(ts.console.cell(2, 1).ch, ' ');  // outside the block nothing moves
    }
}

}  // namespace
}  // namespace quill
