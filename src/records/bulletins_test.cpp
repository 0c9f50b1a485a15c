/*
 * Tests WriteBulletins against real files in a temporary game directory. A fixture writes the
 * champion file and player file in their record encodings, runs the writer, and compares both
 * bulletins byte for byte or line by line. Fault-injecting file systems check that a failed write
 * or rename leaves the old bulletin and no temporary file, that the player file is opened and read
 * once, and that multi-node refusals are waited on and retried. Two threaded tests drive
 * concurrent nodes through a hook on file opens and a clock that holds a waiting node. The last
 * test runs the whole session end into the error trap.
 */
#include "records/bulletins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "platform/files.h"
#include "terminal/error_trap.h"
#include "terminal/session_end.h"
#include "testing/fakes.h"
#include "testing/faulty_files.h"

namespace quill {
namespace {

using testing::FaultyFileSystem;
using testing::ReleasingClock;
using testing::TempDir;
using testing::TestSession;

// The fields of a player record that the bulletin shows. The defaults (500, played once, on the
// 10th) let each test name only what it varies.
struct Player {
    std::string name;
    int64_t score = 500;
    std::string lastPlayed = "03-10-2026";
    int16_t daysPlayed = 1;
};

// The record's encoded bytes, the form the tests write straight into the player file.
std::string Bytes(const PlayerRecord& r) {
    auto b = r.encode();
    return std::string(b.begin(), b.end());
}

// Name and date are padded to their stored widths of 30 and 10. Every other field keeps a
// default-constructed PlayerRecord's value.
std::string Bytes(const Player& p) {
    PlayerRecord r;
    r.name = PadText(p.name, 30);
    r.monthlyScore = Currency::fromWhole(p.score);
    r.daysPlayed = p.daysPlayed;
    r.lastPlayed = PadText(p.lastPlayed, 10);
    return Bytes(r);
}

// Shorthands for building expected lines: n spaces, or n copies of one box or block byte.
std::string Sp(size_t n) { return std::string(n, ' '); }
std::string Rule(size_t n, char c) { return std::string(n, c); }

// The lines of a bulletin without their CR LF ends; fails when a line lacks one.
std::vector<std::string> Lines(const std::string& text) {
    // Text after the last CR LF is reported as a failure and not returned, so a bulletin missing
    // its final line end cannot pass a line comparison.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        // Skips the two bytes of CR LF. The first line of the ASCII bulletin comes out as the lone
        // form feed, and that of the ANSI one as the clear-screen sequence.
        at = end + 2;
    }
    return lines;
}

// Every file in `dir` by name.
std::vector<std::string> FilesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Sorted so that comparisons with an expected list do not depend on the order the directory
    // yields its entries.
    std::sort(names.begin(), names.end());
    return names;
}

// A session ending on 22 March 2026 whose bulletins go to the game directory.
class Bulletins : public ::testing::Test {
protected:
    Bulletins() {
        // 15 * 3600 seconds puts the clock at 15:00:00, the time the error log line in the last
        // test expects.
        t.clock.set(2026, 3, 22, 15 * 3600.0);
        t.s.door.config.ansiBulletinPath = t.dir.file("QUILLDR.ANS");
        t.s.door.config.asciiBulletinPath = t.dir.file("QUILLDR.ASC");
        // Every test starts with a readable champion file, so the champion lines are known even
        // when a test only cares about the players.
        writeChampions("Nobody", 0, "No Champ", 0);
    }
    void writeChampions(const std::string& allTime, int64_t allTimeScore, const std::string& lastMonth,
                        int64_t lastMonthScore) {
        ChampionRecord c;
        c.allTimeName = PadText(allTime, 30);
        c.allTimeScore = Currency::fromWhole(allTimeScore);
        c.lastMonthName = PadText(lastMonth, 30);
        c.lastMonthScore = Currency::fromWhole(lastMonthScore);
        // Month date and maintenance day are fixed; only names and scores vary between tests.
        c.monthDate = "03-01-2026";
        c.maintenanceDay = 22;
        auto b = c.encode();
        t.dir.write("QUILL-DR.CHP", std::string(b.begin(), b.end()));
    }
    void writePlayers(const std::vector<Player>& players, const std::string& tail = "") {
        std::string all;
        // Record number i + 1 is players[i], which the tie-breaking tests rely on. `tail` is
        // appended raw to plant a partial record.
        for (const auto& p : players) all += Bytes(p);
        t.dir.write("QUILL-DR.DAT", all + tail);
    }
    std::string ansi() const { return t.dir.read("QUILLDR.ANS"); }
    std::string ascii() const { return t.dir.read("QUILLDR.ASC"); }
    // The player lines of the ASCII bulletin (between the column headings' rule and the closing rule).
    std::vector<std::string> listed() const {
        std::vector<std::string> lines = Lines(ascii());
        if (lines.size() < 11) {
            ADD_FAILURE() << "no closing rule";
            return {};
        }
        return std::vector<std::string>(lines.begin() + 10, lines.end() - 1);
    }
    TestSession t;
};

// The bulletins of a month without players, with the champions "Nobody" and "No Champ" at 0.
const std::string kEmptyAscii = std::string("\f\r\n") +                                       //
                                Sp(21) + "- Quillon Draw Score Card -\r\n" +                   //
                                Rule(79, '\xDF') + "\r\n" +                                    //
                                Sp(23) + "All Time Champion is Nobody with 0\r\n" +           //
                                Sp(5) + Rule(70, '\xC4') + "\r\n" +                            //
                                Sp(20) + "Last Months Champion is No Champ with 0\r\n" +      //
                                Rule(79, '\xCD') + "\r\n" +                                    //
                                " Rank       Players               Total    Last    Days   Times\r\n" +
                                "  ##         Name                 Score   Played  Played  Bankrupt\r\n" +
                                Rule(79, '\xCD') + "\r\n" +  //
                                Rule(79, '\xDF') + "\r\n";

// The same text as kEmptyAscii with a colour before each piece. The champion lines' indent comes
// before any colour, the form feed becomes the clear-screen sequence, and a reset line closes it.
// Nobody and 0 give 6 + 1 + 27 = 34 and 40 - 17 = 23 spaces; No Champ gives 39, 20.5, and the even
// 20.
const std::string kEmptyAnsi =
    std::string("\x1B[2J\r\n") +                                                                               //
    "\x1B[1;37m" + Sp(21) + "- Quillon Draw Score Card -\r\n" +                                               //
    "\x1B[0;32m" + Rule(79, '\xDF') + "\r\n" +                                                                 //
    Sp(23) + "\x1B[1;33mAll Time Champion \x1B[1;31mis \x1B[1;36mNobody\x1B[1;31m with \x1B[1;36m0\r\n" +       //
    "\x1B[0;32m" + Sp(5) + Rule(70, '\xC4') + "\r\n" +                                                         //
    Sp(20) + "\x1B[1;33mLast Months Champion \x1B[1;31mis \x1B[1;36mNo Champ\x1B[1;31m with \x1B[1;36m0\r\n" +  //
    "\x1B[0;32m" + Rule(79, '\xCD') + "\r\n" +                                                                 //
    "\x1B[0;36m Rank       Players               Total    Last    Days   Times\r\n" +                            //
    "\x1B[0;36m  ##         Name                 Score   Played  Played  Bankrupt\r\n" +                         //
    "\x1B[0;32m" + Rule(79, '\xCD') + "\r\n" +                                                                 //
    "\x1B[0;32m" + Rule(79, '\xDF') + "\r\n" +                                                                 //
    "\x1B[0m\r\n";

TEST_F(Bulletins, BothFilesByteForByte) {
    writeChampions("  GRETA VOSS", 1234567, "No Champ", 0);
    t.s.player.champion.allTimeName = PadText("STALE", 30);  // the file is read again
    // BORIS and DIRK tie at 1,200, so record order puts BORIS (record 2) above DIRK (record 4).
    // CLARA's 25-character name is cut to the 21-column name field.
    writePlayers({{"ANNA", 12345, "03-01-2026", 1},
                  {"BORIS KARLOV", 1200, "03-22-2026", 7},
                  {"CLARA-JOSEPHINE WEATHERBY", 98765432, "03-03-2026", 12},
                  {"DIRK", 1200, "03-11-2026", 11},
                  {"EMMA", 0, "03-02-2026", 2}});
    WriteBulletins(t.s);

    // GRETA VOSS and 1,234,567: 10 + 9 + 27 = 46 characters, 40 - 23 = 17 spaces before.
    // No Champ and 0: 8 + 1 + 30 = 39 characters, 40 - 19.5 = 20.5, to the even 20.
    const std::string expectedAscii =
        std::string("\f\r\n") +                                                        //
        Sp(21) + "- Quillon Draw Score Card -\r\n" +                                   //
        Rule(79, '\xDF') + "\r\n" +                                                    //
        Sp(17) + "All Time Champion is GRETA VOSS with 1,234,567\r\n" +               //
        Sp(5) + Rule(70, '\xC4') + "\r\n" +                                            //
        Sp(20) + "Last Months Champion is No Champ with 0\r\n" +                      //
        Rule(79, '\xCD') + "\r\n" +                                                    //
        " Rank       Players               Total    Last    Days   Times\r\n" +         //
        "  ##         Name                 Score   Played  Played  Bankrupt\r\n" +      //
        Rule(79, '\xCD') + "\r\n" +                                                    //
        "   1. CLARA-JOSEPHINE WEATH   98,765,432    3rd     12\r\n" +                  //
        "   2. ANNA                        12,345    1st      1\r\n" +                  //
        "   3. BORIS KARLOV                 1,200   22nd      7\r\n" +                  //
        "   4. DIRK                         1,200   11th     11\r\n" +                  //
        "   5. EMMA                             0    2nd      2\r\n" +                  //
        Rule(79, '\xDF') + "\r\n";
    EXPECT_EQ(ascii(), expectedAscii);

    // Each player line carries five colour changes: white rank, light cyan name, white score, red
    // day and yellow day count.
    const std::string expectedAnsi =
        std::string("\x1B[2J\r\n") +                                 //
        "\x1B[1;37m" + Sp(21) + "- Quillon Draw Score Card -\r\n" +  //
        "\x1B[0;32m" + Rule(79, '\xDF') + "\r\n" +                   //
        Sp(17) +
        "\x1B[1;33mAll Time Champion \x1B[1;31mis \x1B[1;36mGRETA VOSS\x1B[1;31m with \x1B[1;36m1,234,567\r\n" +
        "\x1B[0;32m" + Sp(5) + Rule(70, '\xC4') + "\r\n" +  //
        Sp(20) + "\x1B[1;33mLast Months Champion \x1B[1;31mis \x1B[1;36mNo Champ\x1B[1;31m with \x1B[1;36m0\r\n" +
        "\x1B[0;32m" + Rule(79, '\xCD') + "\r\n" +                                            //
        "\x1B[0;36m Rank       Players               Total    Last    Days   Times\r\n" +     //
        "\x1B[0;36m  ##         Name                 Score   Played  Played  Bankrupt\r\n" +  //
        "\x1B[0;32m" + Rule(79, '\xCD') + "\r\n" +                                            //
        "\x1B[1;37m   1. \x1B[1;36mCLARA-JOSEPHINE WEATH\x1B[1;37m   98,765,432\x1B[0;31m    3rd\x1B[1;33m     12\r\n" +
        "\x1B[1;37m   2. \x1B[1;36mANNA                 \x1B[1;37m       12,345\x1B[0;31m    1st\x1B[1;33m      1\r\n" +
        "\x1B[1;37m   3. \x1B[1;36mBORIS KARLOV         \x1B[1;37m        1,200\x1B[0;31m   22nd\x1B[1;33m      7\r\n" +
        "\x1B[1;37m   4. \x1B[1;36mDIRK                 \x1B[1;37m        1,200\x1B[0;31m   11th\x1B[1;33m     11\r\n" +
        "\x1B[1;37m   5. \x1B[1;36mEMMA                 \x1B[1;37m            0\x1B[0;31m    2nd\x1B[1;33m      2\r\n" +
        "\x1B[0;32m" + Rule(79, '\xDF') + "\r\n" +  //
        "\x1B[0m\r\n";
    EXPECT_EQ(ansi(), expectedAnsi);
    EXPECT_EQ(TrimRight(t.s.player.champion.allTimeName), "  GRETA VOSS");
}

TEST_F(Bulletins, ChampionLinesAreCentredWithHalvesToTheEvenColumn) {
    // The fixed part of each line is title, "is " and " with ": 18 + 3 + 6 = 27 for the all-time
    // line and 21 + 3 + 6 = 30 for last month's, the extras the expected indents below are worked
    // from.
    const std::string a = "All Time Champion is ";
    const std::string l = "Last Months Champion is ";
    struct Expect {
        std::string name;
        int64_t score;
        std::string allTime, lastMonth;
    };
    const Expect expects[] = {
        // 2 + 1 + 27 = 30: 25 spaces; 2 + 1 + 30 = 33: 23.5 to the even 24.
        {"AL", 5, Sp(25) + a + "AL with 5", Sp(24) + l + "AL with 5"},
        // 2 + 2 + 27 = 31: 24.5 to the even 24; 2 + 2 + 30 = 34: 23.
        {"BO", 50, Sp(24) + a + "BO with 50", Sp(23) + l + "BO with 50"},
        // 3 + 2 + 27 = 32: 24; 35: 22.5 to the even 22.
        {"CID", 10, Sp(24) + a + "CID with 10", Sp(22) + l + "CID with 10"},
        // The lowest money a record holds: 30 + 16 + 27 = 73: 3.5 to the even 4; 76: 2.
        {"A NAME OF THIRTY CHARACTERS XY", -999999999999,
         Sp(4) + a + "A NAME OF THIRTY CHARACTERS XY with -999,999,999,999",
         Sp(2) + l + "A NAME OF THIRTY CHARACTERS XY with -999,999,999,999"},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        // Both champions get the same name and score, so one case checks both extras. Each pass
        // rewrites the champion file and both bulletins in the shared directory.
        writeChampions(e.name, e.score, e.name, e.score);
        WriteBulletins(t.s);
        const std::vector<std::string> lines = Lines(ascii());
        ASSERT_GE(lines.size(), 6u);
        // Index 3 is the all-time line and index 5 last month's, with the single rule between
        // them.
        EXPECT_EQ(lines[3], e.allTime);
        EXPECT_EQ(lines[5], e.lastMonth);
    }
}

TEST_F(Bulletins, TopTenOfTwelveInRankingOrder) {
    // Scores by record number; 300 stands at places 10 and 11, so the record order decides the cut.
    const int64_t scores[] = {300, 900, 500, 900, 100, 700, 500, 800, 300, 500, 600, 400};
    std::vector<Player> players;
    for (size_t i = 0; i < std::size(scores); ++i) players.push_back({"P" + std::to_string(i + 1), scores[i]});
    writePlayers(players);
    WriteBulletins(t.s);

    const std::vector<std::string> lines = listed();
    const char* expected[] = {"   1. P2   ", "   2. P4   ", "   3. P8   ", "   4. P6   ", "   5. P11  ",
                              "   6. P3   ", "   7. P7   ", "   8. P10  ", "   9. P12  ", "  10. P1   "};
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 11), expected[i]) << "line " << i;
    // 6 for "  10. ", 21 for the padded name, 13 for the right-aligned score, 7 for the default
    // day 10 shown as "10th", and 7 for one day played.
    EXPECT_EQ(lines[9], "  10. P1" + Sp(19) + Sp(10) + "300" + Sp(3) + "10th" + Sp(6) + "1");
    // The 10 heading lines, 10 players, the closing rule and the reset line make 22.
    EXPECT_EQ(Lines(ansi()).size(), 10u + 10 + 2);  // the heading, ten players, the closing rule, the reset
}

TEST_F(Bulletins, TheTopTenOfAManyPlayerMonth) {
    // 2,000 players with many equal scores. A player's place is the number of players with a
    // higher score plus those with the same score and a lower record number.
    std::vector<Player> players;
    // A fixed pseudo-random sequence, so each run gets the same 2,000 scores. (x >> 16) % 40 times
    // 250 gives multiples of 250 from 0 to 9,750, so most scores are shared by about fifty
    // players.
    uint32_t x = 12345;
    for (int i = 1; i <= 2000; ++i) {
        x = x * 1103515245u + 12345u;
        players.push_back({"N" + std::to_string(i), static_cast<int64_t>((x >> 16) % 40) * 250});
    }
    writePlayers(players);
    std::vector<std::string> expected(10);
    // A brute-force reference ranking, quadratic in the player count. Places are distinct, so each
    // of the first ten places is filled by exactly one player.
    for (size_t i = 0; i < players.size(); ++i) {
        size_t place = 0;
        for (size_t j = 0; j < players.size(); ++j)
            if (players[j].score > players[i].score || (players[j].score == players[i].score && j < i)) ++place;
        if (place < 10) expected[place] = players[i].name;
    }
    WriteBulletins(t.s);
    const std::vector<std::string> lines = listed();
    ASSERT_EQ(lines.size(), 10u);
    // Column 6 onwards for 21 characters is the name field, after the 6-character rank prefix.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(TrimRight(lines[i].substr(6, 21)), expected[i]) << "place " << i + 1;
}

TEST_F(Bulletins, AMonthWithoutPlayers) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
    };
    // A record is longer than 92 bytes, so half a record and all but one byte of one each read as
    // no player at all.
    const Case cases[] = {
        {"no player file", false, ""},
        {"an empty player file", true, ""},
        {"half a record", true, std::string(47, 'Z')},
        {"all but one byte of a record", true, Bytes(Player{"ALMOST"}).substr(0, 92)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's directory is shared across cases, so each case starts from a removed
        // player file.
        t.files.remove(t.dir.file("QUILL-DR.DAT"));
        if (c.present) t.dir.write("QUILL-DR.DAT", c.bytes);
        WriteBulletins(t.s);
        EXPECT_EQ(ascii(), kEmptyAscii);
        EXPECT_EQ(ansi(), kEmptyAnsi);
        EXPECT_EQ(t.dir.exists("QUILL-DR.DAT"), c.present);  // the bulletins never create it
    }
}

TEST_F(Bulletins, APartialRecordAtTheEndIsNoPlayer) {
    // Each tail is shorter than a whole record. GHOST's 99,999 would otherwise rank first and make
    // three lines.
    for (size_t tail : {1u, 46u, 47u, 92u}) {
        SCOPED_TRACE(tail);
        writePlayers({{"ANNA", 700}, {"BORIS", 900}}, Bytes(Player{"GHOST", 99999}).substr(0, tail));
        WriteBulletins(t.s);
        const std::vector<std::string> lines = listed();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(0, 11), "   1. BORIS");
        EXPECT_EQ(lines[1].substr(0, 10), "   2. ANNA");
    }
}

TEST_F(Bulletins, NothingIsWrittenUnlessBothPathsAreSet) {
    struct Case {
        const char* what;
        bool ansiSet, asciiSet;
    };
    for (const Case& c :
         {Case{"no ANSI path", false, true}, Case{"no ASCII path", true, false}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.what);
        // A fresh session per case, so no bulletin left by an earlier case can stand in the
        // listing. Only the player file may remain, so nothing at all was created, not even a
        // temporary file.
        TestSession fresh;
        fresh.s.door.config.ansiBulletinPath = c.ansiSet ? fresh.dir.file("QUILLDR.ANS") : "";
        fresh.s.door.config.asciiBulletinPath = c.asciiSet ? fresh.dir.file("QUILLDR.ASC") : "";
        fresh.dir.write("QUILL-DR.DAT", Bytes(Player{"ANNA"}));
        WriteBulletins(fresh.s);
        EXPECT_EQ(FilesIn(fresh.dir), std::vector<std::string>{"QUILL-DR.DAT"});
    }
}

// Nothing is left beside the bulletins, not even what a node killed while writing them left there.
TEST_F(Bulletins, ABulletinIsReplacedWholeAndNothingIsLeftBeside) {
    // The old bulletins are longer than the new ones, so content written in place over them would
    // leave a tail of old bytes.
    t.dir.write("QUILLDR.ANS", std::string(20000, 'A'));
    t.dir.write("QUILLDR.ASC", std::string(20000, 'B'));
    // A leftover temporary file, longer than the new bulletin, is written over and renamed away.
    t.dir.write("QUILLDR.ASC.tmp", std::string(30000, 'C'));
    WriteBulletins(t.s);
    EXPECT_EQ(ansi(), kEmptyAnsi);
    EXPECT_EQ(ascii(), kEmptyAscii);
    EXPECT_EQ(FilesIn(t.dir), (std::vector<std::string>{"QUILL-DR.CHP", "QUILLDR.ANS", "QUILLDR.ASC"}));
}

TEST_F(Bulletins, AFailedWriteLeavesTheOldBulletinStanding) {
    enum class Fault { DiskFull, FolderGone, FailedRename };
    struct Case {
        const char* what;
        Fault fault;
        bool asciiFails;  // else the ANSI bulletin, which is written first
        int error;
    };
    const Case cases[] = {
        {"the disk fills up while the ANSI bulletin is written", Fault::DiskFull, false, kErrDiskFull},
        {"the disk fills up while the ASCII bulletin is written", Fault::DiskFull, true, kErrDiskFull},
        {"the ANSI bulletin's folder goes away", Fault::FolderGone, false, kErrPathNotFound},
        {"the ANSI bulletin cannot be renamed", Fault::FailedRename, false, kErrPermissionDenied},
        {"the ASCII bulletin cannot be renamed", Fault::FailedRename, true, kErrPermissionDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.dir.write("QUILLDR.ANS", "old ANSI bulletin");
        t.dir.write("QUILLDR.ASC", "old ASCII bulletin");
        // The faults are aimed at the failing bulletin's temporary file as named here, or at the
        // rename onto the bulletin itself. The wrapper passes everything else to the real files.
        FaultyFileSystem files(t.files);
        const std::string bulletin =
            c.asciiFails ? t.s.door.config.asciiBulletinPath : t.s.door.config.ansiBulletinPath;
        const std::string temporary = bulletin + ".";  // the file it is written to first
        if (c.fault == Fault::DiskFull) files.limitWrites(temporary, 100);
        if (c.fault == Fault::FolderGone) files.failOpens(temporary, kErrPathNotFound, 1, 1000);
        if (c.fault == Fault::FailedRename) files.failRenames(bulletin, kErrPermissionDenied);
        // The node shares the fixture's clock, game directory and bulletin paths, so its files
        // land in the fixture's directory while going through the faulty file system.
        TestSession node({.clock = &t.clock, .files = &files});
        node.s.door.gameDir = t.s.door.gameDir;
        node.s.door.config = t.s.door.config;
        try {
            WriteBulletins(node.s);
            ADD_FAILURE() << "no failure";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number, c.error);
            EXPECT_EQ(e.path, bulletin);  // the sysop is told which bulletin failed
        }
        // The ANSI bulletin is written first, so when the ASCII one fails the ANSI one has already
        // become the empty-month bulletin. The ASCII one stays old in every case.
        EXPECT_EQ(ansi(), c.asciiFails ? kEmptyAnsi : "old ANSI bulletin");
        EXPECT_EQ(ascii(), "old ASCII bulletin");
        // No temporary file remains after any of the faults.
        EXPECT_EQ(FilesIn(t.dir), (std::vector<std::string>{"QUILL-DR.CHP", "QUILLDR.ANS", "QUILLDR.ASC"}));
    }
}

TEST_F(Bulletins, ThePlayerFileIsReadInOneGo) {
    std::vector<Player> players;
    // P40 has the top score of 4,000. The counts below show the player file was opened once and
    // read with a single read, not record by record.
    for (int i = 1; i <= 40; ++i) players.push_back({"P" + std::to_string(i), 100 * i});
    writePlayers(players);
    FaultyFileSystem files(t.files);
    TestSession node({.clock = &t.clock, .files = &files});
    node.s.door.gameDir = t.s.door.gameDir;
    node.s.door.config = t.s.door.config;
    WriteBulletins(node.s);
    EXPECT_EQ(files.openCount("QUILL-DR.DAT"), 1);
    EXPECT_EQ(files.readCount("QUILL-DR.DAT"), 1);
    EXPECT_EQ(files.openCount("QUILL-DR.CHP"), 1);
    EXPECT_EQ(listed().front().substr(0, 9), "   1. P40");
}

TEST_F(Bulletins, DamagedFilesShowNoControlBytes) {
    // Names with escape sequences, a bell and zero bytes; scores and counts at their extremes; dates
    // that are no dates.
    PlayerRecord evil;
    evil.name = PadText(std::string("\x1B[5mEVIL\x07\0X", 11), 30);
    evil.monthlyScore = Currency::fromWhole(10);
    evil.daysPlayed = 3;
    // A date whose day is not two digits. Its day column comes out blank in the expected line.
    evil.lastPlayed = "03-\x1B" "1-2026";
    PlayerRecord extreme;
    extreme.name = PadText("LOW", 30);
    // The lowest raw value and the lowest day count test clamping and sign on the bulletin line.
    extreme.monthlyScore = Currency::fromRaw(INT64_MIN);
    extreme.daysPlayed = INT16_MIN;
    extreme.lastPlayed = "03-99-2026";
    std::string garbage;
    // Three whole records' worth of arbitrary bytes plus 17, so three extra lines appear and the
    // partial tail is ignored.
    for (int i = 0; i < 93 * 3 + 17; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) % 256));
    t.dir.write("QUILL-DR.DAT", Bytes(evil) + Bytes(extreme) + garbage);
    ChampionRecord champ;
    champ.allTimeName = PadText("\x1B[2JWIPE", 30);
    champ.allTimeScore = Currency::fromWhole(7);
    // A last month's name of zero bytes only.
    champ.lastMonthName = std::string(30, '\0');
    auto cb = champ.encode();
    t.dir.write("QUILL-DR.CHP", std::string(cb.begin(), cb.end()));

    WriteBulletins(t.s);
    const std::vector<std::string> lines = listed();
    ASSERT_EQ(lines.size(), 5u);  // two records and three of garbage
    std::vector<std::string> tails;  // each line after its rank
    for (const std::string& line : lines) tails.push_back(line.substr(6));
    // The day "\x1B1" is no day: its piece stays blank.
    const std::string evilLine = "?[5mEVIL? X" + Sp(10) + Sp(11) + "10" + Sp(7) + Sp(6) + "3";
    // Money out of the range a record holds is read as the nearest end of it.
    const std::string lowLine = "LOW" + Sp(18) + "-999,999,999,999" + Sp(8) + "-32768";
    EXPECT_NE(std::find(tails.begin(), tails.end(), evilLine), tails.end());
    EXPECT_NE(std::find(tails.begin(), tails.end(), lowLine), tails.end()) << ::testing::PrintToString(tails);
    const std::vector<std::string> head = Lines(ascii());
    // "?[2JWIPE" and 7: 8 + 1 + 27 = 36, so 40 - 18 = 22 spaces.
    EXPECT_EQ(head[3], Sp(22) + "All Time Champion is ?[2JWIPE with 7");
    // An empty name and 0: 0 + 1 + 30 = 31, so 40 - 15.5 = 24.5, which rounds to the even 24.
    EXPECT_EQ(head[5], Sp(24) + "Last Months Champion is  with 0");  // a name of zero bytes is blank
    // Apart from the form feed and the line ends, no control byte reaches the ASCII bulletin, and
    // the ANSI bulletin holds escapes only for its own 20 colour sequences and 5 per player line.
    const std::string a = ascii();
    // The one control byte counted is the leading form feed.
    EXPECT_EQ(std::count_if(a.begin(), a.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 32 && ch != '\r' && ch != '\n'; }),
              1);
    const std::string n = ansi();
    // The fixed sequences come to 20: clear screen, title, top rule, five on each champion line,
    // the single rule, two rules and two headings, the closing rule, and the reset. Five lines at
    // five each adds 25.
    EXPECT_EQ(std::count(n.begin(), n.end(), '\x1B'), 20 + 5 * 5);
}

TEST_F(Bulletins, ADamagedChampionFileLeavesTheSessionsChampions) {
    // None of these lengths holds a whole champion record, and neither does a missing file. In
    // each case the session's champion must be kept and shown.
    for (size_t length : {0u, 10u, 89u}) {
        SCOPED_TRACE(length);
        t.dir.write("QUILL-DR.CHP", std::string(length, 'Q'));
        t.s.player.champion.allTimeName = PadText("KEPT", 30);
        t.s.player.champion.allTimeScore = Currency::fromWhole(42);
        WriteBulletins(t.s);
        // KEPT and 42: 4 + 2 + 27 = 33, so 40 - 16.5 = 23.5, which rounds to the even 24.
        EXPECT_EQ(Lines(ascii())[3], Sp(24) + "All Time Champion is KEPT with 42");
    }
    t.files.remove(t.dir.file("QUILL-DR.CHP"));
    WriteBulletins(t.s);
    EXPECT_EQ(Lines(ascii())[3], Sp(24) + "All Time Champion is KEPT with 42");
}

TEST_F(Bulletins, MultiNodeWaitsWhileAnotherNodeHoldsThePlayerFile) {
    struct Case {
        int releaseAfter;
        int waits;
        int error;  // 0: written
    };
    // The 26th refusal in a row is passed on.
    for (const Case& c : {Case{3, 3, 0}, Case{100, 26, kErrPermissionDenied}}) {
        SCOPED_TRACE(c.releaseAfter);
        // The ANSI bulletin is removed first, so its presence afterwards shows whether this case
        // wrote the bulletins.
        t.files.remove(t.s.door.config.ansiBulletinPath);
        writePlayers({{"ANNA", 700}});
        ReleasingClock clock;
        SessionState s(t.console, t.keyboard, t.line, clock, t.files, t.random);
        s.door.gameDir = t.s.door.gameDir;
        s.door.config = t.s.door.config;
        s.door.multiNode = true;
        PosixFileSystem otherNode;  // rolling the month over
        // A second file system holding the player file exclusively, as another node would, so the
        // session's share-mode open is refused until the clock lets it go.
        auto held = otherNode.open(t.dir.file("QUILL-DR.DAT"), OpenMode::ReadWrite, ShareMode::Exclusive);
        clock.held = &held;
        clock.releaseAfter = c.releaseAfter;
        int error = 0;
        try {
            WriteBulletins(s);
        } catch (const RunTimeError& e) {
            error = e.number;
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(clock.waits, c.waits);
        EXPECT_EQ(t.dir.exists("QUILLDR.ANS"), c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(listed().size(), 1u);
        }
    }
}

// The game's real files; `beforeOpen` is told of each open first.
class HookedFiles : public FileSystem {
public:
    bool exists(const std::string& path) override { return real_.exists(path); }
    void remove(const std::string& path) override { real_.remove(path); }
    void rename(const std::string& from, const std::string& to) override { real_.rename(from, to); }
    // The hook runs before the real open, so a test can act at the moment a node reaches a chosen
    // file.
    std::unique_ptr<File> open(const std::string& path, OpenMode mode, ShareMode share) override {
        if (beforeOpen) beforeOpen(path);
        return real_.open(path, mode, share);
    }
    std::function<void(const std::string&)> beforeOpen;

private:
    PosixFileSystem real_;
};

// The clock of a node running on a thread of its own: once it has waited, it waits on until the
// test lets it go (ten seconds at most).
class HeldUpClock : public testing::FakeClock {
public:
    void waitForInput(double seconds, const std::vector<int>& fds) override {
        // After the base wait the node marks that it has waited. It then spins in 1 ms steps until
        // `resume`, giving up after 10,000 steps.
        FakeClock::waitForInput(seconds, fds);
        waited = true;
        for (int i = 0; i < 10000 && !resume; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> waited{false};
    std::atomic<bool> resume{false};
};

// Two nodes end their sessions together. Node A has read the standings when node B saves its
// caller's better score and goes to write the bulletins: B waits for A's bulletins to be in place
// and then puts its own over them, so the standings that stay are the later ones.
TEST_F(Bulletins, NodesEndingTogetherTakeTurnsAndTheLaterStandingsStay) {
    // Node A reads these standings. The hook below saves BERT's better score only after A has read
    // them.
    writePlayers({{"ANNA", 700}, {"BERT", 500}});
    HookedFiles filesA;
    SessionState a(t.console, t.keyboard, t.line, t.clock, filesA, t.random);
    TestSession other;
    HeldUpClock clockB;
    clockB.set(2026, 3, 22, 15 * 3600.0);
    SessionState b(other.console, other.keyboard, other.line, clockB, other.files, other.random);
    for (SessionState* s : {&a, &b}) {
        s->door.gameDir = t.s.door.gameDir;
        s->door.config = t.s.door.config;
        s->door.multiNode = true;
    }

    std::thread nodeB;
    std::atomic<bool> doneB{false};
    int errorB = 0;
    filesA.beforeOpen = [&](const std::string& path) {
        // Only A's first open of a temporary file acts, when A holds its turn and has read the
        // standings; opens of the lock, champion and player files are let through.
        if (nodeB.joinable() || path.find(".tmp") == std::string::npos) return;
        writePlayers({{"ANNA", 700}, {"BERT", 900}});  // B's caller's record saved
        nodeB = std::thread([&] {
            try {
                WriteBulletins(b);
            } catch (const RunTimeError& e) {
                errorB = e.number;
            }
            doneB = true;
        });
        // A goes on once B has written its bulletins or waits for its turn.
        for (int i = 0; i < 10000 && !doneB && !clockB.waited; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    WriteBulletins(a);
    // A's bulletins are in place; letting B's clock go lets B take its turn and put the later
    // standings over them.
    clockB.resume = true;
    ASSERT_TRUE(nodeB.joinable());
    nodeB.join();
    EXPECT_EQ(errorB, 0);
    EXPECT_TRUE(clockB.waited) << "B wrote while A was writing";
    const std::vector<std::string> lines = listed();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 10), "   1. BERT");
    EXPECT_NE(ansi().find("BERT"), std::string::npos);
    // BERT's 900 ranks above ANNA's 700, so BERT's name comes first in the ANSI bulletin too.
    EXPECT_LT(ansi().find("BERT"), ansi().find("ANNA"));
}

// --- at the session end ---------------------------------------------------------------------

TEST(BulletinsAtSessionEnd, AFolderThatCannotTakeThemGoesToTheErrorTrap) {
    struct Case {
        const char* what;
        std::string folder;
    };
    for (const Case& c :
         {Case{"a folder that does not exist", "nodir/"}, Case{"a file where the folder should be", "plain/"}}) {
        SCOPED_TRACE(c.what);
        TestSession t;
        t.clock.set(2026, 3, 22, 15 * 3600.0);
        t.dir.write("plain", "not a folder");
        PlayerRecord stored;
        stored.name = PadText("JOHN SMITH", 30);
        stored.monthlyScore = Currency::fromWhole(500);
        t.dir.write("QUILL-DR.DAT", Bytes(stored));
        t.s.player.record = stored;
        // The session's record differs from the stored one, so reading the player file afterwards
        // shows whether the save ran before the bulletins failed.
        t.s.player.record.monthlyScore = Currency::fromWhole(777);  // won this session, not yet saved
        t.s.player.recordNumber = 1;
        t.s.ending.exitReason = kExitNormal;
        t.s.door.logInText = "IN: JOHN SMITH";
        const std::string bulletin = t.dir.file(c.folder + "QUILLDR.ANS");
        t.s.door.config.ansiBulletinPath = bulletin;
        t.s.door.config.asciiBulletinPath = t.dir.file("QUILLDR.ASC");

        // ProgramExit is passed through so runToExit sees the exit code. Any other failure goes to
        // HandleFailure, the error trap.
        const int code = t.runToExit([&] {
            try {
                EndSession(t.s);
            } catch (const ProgramExit&) {
                throw;
            } catch (...) {
                HandleFailure(t.s, std::current_exception());
            }
        });
        EXPECT_EQ(code, 1);
        // The caller's record was saved before the bulletins were begun.
        const std::string saved = t.dir.read("QUILL-DR.DAT");
        // The file still holds exactly one record, rewritten in place with the session's 777.
        ASSERT_EQ(saved.size(), PlayerRecord::kSize);
        EXPECT_EQ(PlayerRecord::decode(reinterpret_cast<const uint8_t*>(saved.data())).monthlyScore,
                  Currency::fromWhole(777));
        const std::string errorLog = t.dir.read("QUILL-DR.ERR");
        // The log line carries error 76, the clock's date and time, and the bulletin's path in
        // parentheses, the path ReplaceFile puts on the error.
        EXPECT_NE(errorLog.find("Quillon Draw ERROR 76 on 03-22-2026 at 15:00:00 (" + bulletin + ")\r\n"),
                  std::string::npos)
            << errorLog;
        bool shown = false;
        for (int r = 1; r <= 23; ++r) shown = shown || t.row(r).rfind("Path Not Found", 0) == 0;
        EXPECT_TRUE(shown);
        EXPECT_FALSE(t.dir.exists("QUILL-DR.LOG"));  // the error path writes no activity log
        // The ANSI bulletin is written first and failed, so the ASCII one was never begun.
        EXPECT_FALSE(t.dir.exists("QUILLDR.ASC"));
    }
}

}  // namespace
}  // namespace quill
