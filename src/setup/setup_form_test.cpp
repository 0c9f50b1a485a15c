/*
 * Tests the setup form's logic without a screen: the field table and its inverse map of
 * configuration lines, where help texts fall, how the configuration file's name comes from the
 * command line, how file text is read into fields, the rules run when a field is left, the saved
 * folder ending, and the written file. Most tests build whole SetupValues arrays with Values and
 * compare all 14 fields at once, so a stray change to any unnamed field also fails. The last test
 * joins writing and reading.
 */
#include "setup/setup_form.h"

#include <gtest/gtest.h>

#include <set>

#include "door/command_line.h"

namespace quill {
namespace {

// Field numbers must be 1 to 14, since field n goes to index n-1. Every field not listed stays
// empty, so each expectation names only the fields that matter.
SetupValues Values(std::initializer_list<std::pair<int, std::string>> fields) {
    SetupValues v;
    for (const auto& [field, text] : fields) v[static_cast<size_t>(field - 1)] = text;
    return v;
}

// kSetupFields and kFieldOfConfigLine must be inverses: field i's configLine maps back to i.
// Fourteen distinct lines in the set prove that no configuration line is used twice. The last
// column of each field, col + width - 1, must stay within 80.
TEST(SetupFields, EveryConfigurationLineHasOneFieldThatFitsTheScreen) {
    std::set<int> lines;
    for (size_t i = 0; i < kSetupFields.size(); ++i) {
        const SetupField& f = kSetupFields[i];
        lines.insert(f.configLine);
        EXPECT_EQ(kFieldOfConfigLine[static_cast<size_t>(f.configLine - 1)], static_cast<int>(i + 1));
        EXPECT_LE(f.col + f.width - 1, 80);
    }
    EXPECT_EQ(lines.size(), 14u);
}

// Help lines must fall in rows 15 to 22 and columns 3 to 78. Fields other than 10 give 50 lines in
// all, because field 10 shows the same texts as field 9 and is not counted.
TEST(SetupHelp, TextsStayInTheHelpAreaAndFieldTenSharesNine) {
    size_t total = 0;
    for (int field = 1; field <= kSetupFieldCount; ++field) {
        SCOPED_TRACE(field);
        const auto help = SetupHelp(field);
        EXPECT_FALSE(help.empty());
        if (field != 10) total += help.size();
        for (const SetupHelpLine& h : help) {
            EXPECT_GE(h.row, 15);
            EXPECT_LE(h.row, 22);
            EXPECT_GE(h.col, 3);
            EXPECT_LE(h.col + static_cast<int>(h.text.size()) - 1, 78);
        }
    }
    EXPECT_EQ(total, 50u);
    const auto nine = SetupHelp(9), ten = SetupHelp(10);
    ASSERT_EQ(nine.size(), ten.size());
    for (size_t i = 0; i < nine.size(); ++i) EXPECT_EQ(nine[i].text, ten[i].text);
    // The exact text of one help line is compared, trailing blanks included, so its padding is
    // part of the contract.
    EXPECT_EQ(SetupHelp(7)[6].text, "[4] DORINFOx.DEF (QBBS, RA, RBBS)       [5] CHAIN.TST (WWIV)      ");
}

// Each case maps words to a file name with base name QUILL-DR. "SETUPX" gives "X" because only
// SETUP is removed from the word. Only the first remaining word counts: "N2.CFG" wins over a later
// path. Paths keep their case.
TEST(SetupFileName, FromTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* name;
    };
    const Case cases[] = {
        {{"SETUP"}, "QUILL-DR.CFG"},
        {{"setup"}, "QUILL-DR.CFG"},
        {{"SETUP", "NODE2.CFG"}, "NODE2.CFG"},
        {{"setup", "node2.cfg"}, "NODE2.CFG"},  // the command tail is upper-cased
        {{"NODE2.CFG", "SETUP"}, "NODE2.CFG"},
        {{"SETUP", "LOCAL"}, "LOCAL"},
        {{"SETUPX"}, "X"},
        {{"SETUP", "NODE=3"}, "QUILL-DR.CFG"},  // settings are no words
        {{"SETUP", "/bbs/node2/quill-dr.cfg"}, "/bbs/node2/quill-dr.cfg"},
        {{"SETUP", "./node2.cfg"}, "./node2.cfg"},
        {{"SETUP", "/bbs/node2/"}, "/bbs/node2/"},
        {{"SETUP", "N2.CFG", "/bbs/x.cfg"}, "N2.CFG"},
        // without SETUP (the configuration file is missing) the door's own file is made
        {{"LOCAL"}, "QUILL-DR.CFG"},
        {{"/bbs/node1/door.sys"}, "QUILL-DR.CFG"},
        {{}, "QUILL-DR.CFG"},
    };
    for (const Case& c : cases) {
        // Prints the argument list so that a failing row can be identified.
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(SetupFileName(ParseCommandLine(c.args), "QUILL-DR"), c.name);
    }
}

TEST(SetupValuesFromFile, LinesGoToTheirFields) {
    const std::string file =
        " 1 \r\nn\r\nVeldmark BBS\r\nRolan Vess\r\nDOOR.SYS\r\nC:\\BBS\\\r\nlog\r\nA.ASC\r\nA.ANS\r\nPCBoard\r\n"
        "Dedicated\r\n40\r\n2\r\n31\r\nline fifteen is ignored\r\n";
    const SetupValues v = SetupValuesFromFile(file);
    const SetupValues want = Values({{1, "Veldmark BBS"}, {2, "Rolan Vess"}, {3, "n"}, {4, " 1 "}, {5, "Y"},
                                     {6, "PCBoard"}, {7, "DOOR.SYS"}, {8, "C:\\BBS\\"}, {9, "A.ASC"}, {10, "A.ANS"},
                                     {11, "40"}, {12, "2"}, {13, "31"}, {14, "Dedicated"}});
    EXPECT_EQ(v, want);
}

// An empty file still yields field 5 "N", since any text but LOG reads as no logging. Lone CR and
// lone LF both end lines. The 5000-character line is cut to 4096, and the next line still reaches
// field 3.
TEST(SetupValuesFromFile, ShortDamagedAndOddFiles) {
    struct Case {
        const char* what;
        std::string text;
        SetupValues want;
    };
    const std::string longLine(5000, 'x');
    const Case cases[] = {
        {"an empty file", "", Values({{5, "N"}})},
        {"eleven lines: 12 to 14 empty", "2\r\nY\r\nB\r\nS\r\nD\r\nP\r\nNOLOG\r\n\r\n\r\nW\r\nC\r\n",
         Values({{1, "B"}, {2, "S"}, {3, "Y"}, {4, "2"}, {5, "N"}, {6, "W"}, {7, "D"}, {8, "P"}, {14, "C"}})},
        {"three lines, the last without its end", "3\nN\nBoard", Values({{1, "Board"}, {3, "N"}, {4, "3"}, {5, "N"}})},
        {"LF and CR line ends", "4\rY\nX\r\n", Values({{1, "X"}, {3, "Y"}, {4, "4"}, {5, "N"}})},
        {"a Ctrl-Z ends the file", "5\r\nN\r\n\x1aignored\r\n", Values({{3, "N"}, {4, "5"}, {5, "N"}})},
        {"LOG in any case, between blanks", "1\r\nN\r\nB\r\nS\r\nD\r\nP\r\n Log \r\n",
         Values({{1, "B"}, {2, "S"}, {3, "N"}, {4, "1"}, {5, "Y"}, {7, "D"}, {8, "P"}})},
        {"an overlong line is kept to the reader's limit", longLine + "\r\nN\r\n",
         Values({{3, "N"}, {4, std::string(4096, 'x')}, {5, "N"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetupValuesFromFile(c.text), c.want);
    }
}

// Field 6 is read as a package number after trimming, so " 1   " picks package 1. Only 1 to 18 are
// packages. 0, 19, names and a number too large for any integer leave every field alone. The
// edited field itself never appears in changed, because SetupForm redraws it anyway.
TEST(ApplySetupRule, FieldRules) {
    struct Case {
        const char* what;
        int field;
        SetupValues before;
        SetupValues after;
        std::vector<int> changed;
        size_t field10Cursor;
    };
    // npos means the rule set no cursor for field 10.
    const size_t none = std::string::npos;
    // Field 9 cursor: "c:\bbs\bulletin\bull99." is 23 characters, so the cursor stands just after
    // the dot. The offered stem keeps field 9's case from before upper-casing. Field 10 holding
    // only "   " counts as empty. "/srv/bbs/Bull." gives 14.
    const Case cases[] = {
        {"package 2", 6, Values({{6, "2"}, {7, "DOOR.SYS"}, {8, "C:\\BBS\\"}}),
         Values({{6, "Wildcat"}, {7, "CALLINFO.BBS"}, {8, "C:\\BBS\\"}}), {7}, none},
        {"package 1 fills the folder too", 6, Values({{6, " 1   "}}),
         Values({{6, "Wildcat"}, {7, "DOOR.SYS"}, {8, "C:\\WC30\\WCWORK\\NODE1\\"}}), {7, 8}, none},
        {"package 18", 6, Values({{6, "18"}}), Values({{6, "Renegade"}, {7, "DOOR.SYS"}}), {7}, none},
        {"package 7", 6, Values({{6, "7"}}), Values({{6, "Remote Access"}, {7, "DORINFO1.DEF"}}), {7}, none},
        {"19 is no package", 6, Values({{6, "19"}, {7, "X"}}), Values({{6, "19"}, {7, "X"}}), {}, none},
        {"0 is no package", 6, Values({{6, "0"}}), Values({{6, "0"}}), {}, none},
        {"a typed name stays as typed", 6, Values({{6, "Mystic  "}}), Values({{6, "Mystic  "}}), {}, none},
        {"a huge number is no package", 6, Values({{6, "99999999999999999999"}}),
         Values({{6, "99999999999999999999"}}), {}, none},
        {"field 9 offers its stem to an empty field 10", 9, Values({{9, "c:\\bbs\\bulletin\\bull99.asc"}, {10, "   "}}),
         Values({{9, "C:\\BBS\\BULLETIN\\BULL99.ASC"}, {10, "c:\\bbs\\bulletin\\bull99."}}), {10}, 23},
        {"not to a field 10 that holds something", 9, Values({{9, "a.asc"}, {10, "B.ANS"}}),
         Values({{9, "A.ASC"}, {10, "B.ANS"}}), {}, none},
        {"no dot, no offer", 9, Values({{9, "bull"}}), Values({{9, "BULL"}}), {}, none},
        {"a Linux path keeps its case", 9, Values({{9, "/srv/bbs/Bull.asc"}}),
         Values({{9, "/srv/bbs/Bull.asc"}, {10, "/srv/bbs/Bull."}}), {10}, 14},
        {"field 10 upper-cased", 10, Values({{10, "c:\\b.ans"}}), Values({{10, "C:\\B.ANS"}}), {}, none},
        {"field 10 Linux path", 10, Values({{10, "/srv/b.ans"}}), Values({{10, "/srv/b.ans"}}), {}, none},
        {"field 8 upper-cased", 8, Values({{8, "c:\\bbs"}}), Values({{8, "C:\\BBS"}}), {}, none},
        {"field 8 Linux path", 8, Values({{8, "/var/Spool/"}}), Values({{8, "/var/Spool/"}}), {}, none},
        {"field 3", 3, Values({{3, "y"}}), Values({{3, "Y"}}), {}, none},
        {"field 4", 4, Values({{4, "%wcportid%"}}), Values({{4, "%WCPORTID%"}}), {}, none},
        {"field 5", 5, Values({{5, "y"}}), Values({{5, "Y"}}), {}, none},
        {"field 7", 7, Values({{7, "door.sys"}}), Values({{7, "DOOR.SYS"}}), {}, none},
        {"names stay as typed", 1, Values({{1, "Veldmark bbs"}}), Values({{1, "Veldmark bbs"}}), {}, none},
        {"the comment stays as typed", 14, Values({{14, "for mira"}}), Values({{14, "for mira"}}), {}, none},
        {"numbers stay as typed", 11, Values({{11, "4o"}}), Values({{11, "4o"}}), {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rule rewrites its argument in place, so a copy keeps each case's before value
        // intact.
        SetupValues v = c.before;
        const SetupRuleResult r = ApplySetupRule(v, c.field);
        EXPECT_EQ(v, c.after);
        EXPECT_EQ(r.changedFields, c.changed);
        EXPECT_EQ(r.field10Cursor, c.field10Cursor);
    }
}

// A blank or empty folder becomes "\". A folder written with "/" gets "/", as "./nodes/1" does.
// Any other folder gets "\", as "NODE%WCNODEID%" does.
TEST(SavedFolder, EndsWithTheSeparatorOfItsKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\BBS", "C:\\BBS\\"},      {"C:\\BBS\\", "C:\\BBS\\"}, {"  C:\\BBS  ", "C:\\BBS\\"},
        {"", "\\"},                    {"   ", "\\"},              {"/var/spool/bbs", "/var/spool/bbs/"},
        {"/var/spool/bbs/", "/var/spool/bbs/"}, {"NODE%WCNODEID%", "NODE%WCNODEID%\\"}, {"./nodes/1", "./nodes/1/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SavedFolder(in), out) << in;
}

// In file order the lines hold fields 4, 3, 1, 2, 7, 8, 5, 9, 10, 6, 14, 11, 12 and 13. Field 8
// "C:\BBS" gains its "\". Field 5 "y" in lower case still writes LOG.
TEST(ConfigFileText, FourteenLinesInConfigurationOrder) {
    SetupValues v = Values({{1, " Veldmark BBS    "}, {2, "Rolan Vess"}, {3, "N"}, {4, "1               "}, {5, "y"},
                            {6, "PCBoard"}, {7, "DOOR.SYS"}, {8, "C:\\BBS"}, {9, "C:\\BBS\\BULLETIN\\BULL99.ASC"},
                            {10, "C:\\BBS\\BULLETIN\\BULL99.ANS"}, {11, "40"}, {12, "2 "}, {13, "31"},
                            {14, "This door dedicated by Rolan Vess"}});
    EXPECT_EQ(ConfigFileText(v),
              "1\r\nN\r\nVeldmark BBS\r\nRolan Vess\r\nDOOR.SYS\r\nC:\\BBS\\\r\nLOG\r\n"
              "C:\\BBS\\BULLETIN\\BULL99.ASC\r\nC:\\BBS\\BULLETIN\\BULL99.ANS\r\nPCBoard\r\n"
              "This door dedicated by Rolan Vess\r\n40\r\n2\r\n31\r\n");
    EXPECT_EQ(ConfigFileText(SetupValues{}), "\r\n\r\n\r\n\r\n\r\n\\\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST(ConfigFileText, ReadBackGivesTheSameFile) {
    // What the setup program writes, it reads back into the same fields (trimmed, with the
    // folder ending and Y for LOG).
    const SetupValues v = Values({{1, "Board"}, {2, "Sysop"}, {3, "Y"}, {4, "%WCPORTID%"}, {5, "N"}, {6, "WWIV"},
                                  {7, "CHAIN.TXT"}, {8, "/srv/bbs/node%N%/"}, {9, "/srv/b.asc"}, {10, "/srv/b.ans"},
                                  {11, "9"}, {12, "31"}, {13, "1"}, {14, "x"}});
    // The round trip only holds because these values have no outer blanks, field 8 already ends
    // with "/" and field 5 is "N". Otherwise trimming, the folder ending or the Y/N mapping would
    // change them.
    EXPECT_EQ(SetupValuesFromFile(ConfigFileText(v)), v);
}

}  // namespace
}  // namespace quill
