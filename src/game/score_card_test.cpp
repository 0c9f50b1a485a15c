#include "game/score_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "common/errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "records/month_maintenance.h"
#include "records/player_file.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

struct Player {
    std::string name;
    int64_t score = 500;
    std::string lastPlayed = "03-10-2026";
    int16_t daysPlayed = 1;
};

std::string Bytes(const Player& p) {
    PlayerRecord r;
    r.name = PadText(p.name, 30);
    r.monthlyScore = Currency::fromWhole(p.score);
    r.daysPlayed = p.daysPlayed;
    r.lastPlayed = PadText(p.lastPlayed, 10);
    auto b = r.encode();
    return std::string(b.begin(), b.end());
}

std::vector<Player> Numbered(int count) {
    std::vector<Player> players;
    for (int i = 1; i <= count; ++i) players.push_back({"PLAYER " + std::to_string(i), 10000 - i});
    return players;
}

// An hour of the caller's time from now.
void startClock(SessionState& s) {
    s.door.doorPhase = 2;
    s.time.startTime = NowSeconds(s);
    s.time.endTime = s.time.startTime + 3600;
}

std::string Spaces(size_t n) { return std::string(n, ' '); }

// A remote caller in colour on 10 March 2026, the champions known.
class ScoreCard : public ::testing::Test {
protected:
    ScoreCard() {
        t.clock.set(2026, 3, 10, 15 * 3600.0);
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.makeRemote();
        startClock(t.s);
        t.s.player.champion.allTimeName = PadText("Nobody", 30);
        t.s.player.champion.allTimeScore = Currency::fromWhole(0);
        t.s.player.champion.lastMonthName = PadText("Bob", 30);
        t.s.player.champion.lastMonthScore = Currency::fromWhole(1000);
    }
    void writePlayers(const std::vector<Player>& players, const std::string& tail = "") {
        std::string all;
        for (const auto& p : players) all += Bytes(p);
        t.dir.write("QUILL-DR.DAT", all + tail);
    }
    // Shows the card while the caller types `keys`, one a second.
    void show(const std::string& keys, bool saveFirst = false) {
        for (size_t i = 0; i < keys.size(); ++i)
            t.line.receiveAt(t.clock.absolute() + 1 + static_cast<double>(i), keys.substr(i, 1));
        ShowScoreCard(t.s, saveFirst);
    }
    // Keys the card did not read (and drops them).
    size_t keysLeft() {
        size_t left = 0;
        for (; t.line.nextByteTime() >= 0; ++left) {
            t.clock.advance(std::max(0.0, t.line.nextByteTime() - t.clock.absolute()));
            if (t.line.byteReady()) t.line.readByte();
        }
        return left;
    }
    int fg(int row, int col) const { return t.console.cell(row, col).attr % 16; }
    bool sent(const std::string& bytes) const { return t.line.sent.find(bytes) != std::string::npos; }
    TestSession t;
};

TEST_F(ScoreCard, HeadingsAndChampionsWithNoPlayers) {
    for (const char* file : {"missing", "empty", "a scrap shorter than half a record"}) {
        SCOPED_TRACE(file);
        t.dir.write("QUILL-DR.DAT", std::string(file) == "empty" ? "" : std::string(46, 'Z'));
        if (std::string(file) == "missing") t.files.remove(t.dir.file("QUILL-DR.DAT"));
        t.line.sent.clear();
        show("x");
        EXPECT_EQ(keysLeft(), 0u);

        EXPECT_EQ(t.row(1).substr(21, 27), "- Quillon Draw Score Card -");
        EXPECT_EQ(fg(1, 22), 15);
        EXPECT_EQ(t.row(2), " " + std::string(78, '\xDF') + " ");
        EXPECT_EQ(t.row(4), Spaces(4) + std::string(70, '\xC4') + Spaces(6));
        EXPECT_EQ(t.row(6), " " + std::string(78, '\xCD') + " ");
        EXPECT_EQ(t.row(9), t.row(6));
        EXPECT_EQ(t.row(20), t.row(2));
        EXPECT_EQ(fg(2, 2), 2);
        EXPECT_EQ(fg(4, 5), 2);
        EXPECT_EQ(fg(20, 79), 2);
        EXPECT_EQ(t.row(7), " Rank     Player's                Total    Last    Days       Times    " + Spaces(9));
        EXPECT_EQ(t.row(8), "  ##       Name                   Score   Played  Played      Bankrupt " + Spaces(9));
        EXPECT_EQ(fg(8, 2), 3);

        // "Nobody" trimmed counts 6: 6 + 1 + 27 = 34 characters from column 23.
        EXPECT_EQ(t.row(3), Spaces(22) + "All Time Champion is Nobody with 0" + Spaces(24));
        EXPECT_EQ(t.row(5), Spaces(20) + "Last Months Champion is Bob with 1,000" + Spaces(22));
        const int colours[] = {14, 12, 11, 12, 11};
        const int starts[] = {23, 41, 44, 50, 56};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(fg(3, starts[i]), colours[i]) << "piece " << i;

        for (int r = 10; r <= 21; ++r)
            if (r != 20) {
                EXPECT_EQ(t.row(r), Spaces(80)) << "row " << r;
            }
        EXPECT_TRUE(sent("\x1b[21;26HPress any key to continue..."));
        EXPECT_FALSE(sent("ontinue   [ ]bort"));
        EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT") && std::string(file) == "missing") << "the card created the file";
    }
}

TEST_F(ScoreCard, ChampionLinesCentreOnTheTrimmedNameWithHalvesToEven) {
    struct Case {
        std::string stored;
        int64_t score;
        std::string shown;  // from "Last Months Champion " on
        int column;
    };
    // The line is 30 + name + score text long and starts at 40 - length / 2.
    const Case cases[] = {
        {"Ann", 5, "Last Months Champion is Ann with 5", 23},                    // 34
        {"Abcd", 5, "Last Months Champion is Abcd with 5", 22},                  // 35: 22.5 -> 22
        {"Nobody", 0, "Last Months Champion is Nobody with 0", 22},              // 37: 21.5 -> 22
        {"Bobb", 1000, "Last Months Champion is Bobb with 1,000", 20},           // 39: 20.5 -> 20
        {"Al", 5, "Last Months Champion is Al with 5", 24},                      // 33: 23.5 -> 24
        {"  Pad", 7, "Last Months Champion is Pad with 7", 23},                  // leading blanks go
        {"A Champion With A Long Name 30", 1234567,
         "Last Months Champion is A Champion With A Long Name 30 with 1,234,567", 6},  // 69: 5.5 -> 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        t.s.player.champion.lastMonthName = PadText(c.stored, 30);
        t.s.player.champion.lastMonthScore = Currency::fromWhole(c.score);
        show("x");
        const size_t col = static_cast<size_t>(c.column);
        EXPECT_EQ(t.row(5), Spaces(col - 1) + c.shown + Spaces(81 - col - c.shown.size()));
    }
}

// One list line as it stands on the screen: rank, name, score, day played, days played.
std::string Line(const std::string& rank, const std::string& name, const std::string& score, const std::string& day,
                 const std::string& days) {
    std::string line = " " + rank + name;
    line += Spaces(14 - score.size()) + score + Spaces(7 - day.size()) + day + Spaces(7 - days.size()) + days;
    return line + Spaces(80 - line.size());
}

TEST_F(ScoreCard, ListColumnsAndColours) {
    const std::string longName = "A Name Longer Than Twenty One";
    t.s.player.champion.allTimeName = PadText(longName, 30);
    t.s.player.champion.allTimeScore = Currency::fromWhole(1234567);
    writePlayers({{longName, 999, "03-03-2026", 12}, {"Short", 1234567, "03-22-2026", 5}});
    show("x");
    EXPECT_EQ(t.row(10), Line(" 1. ", "Short" + Spaces(16), "1,234,567", "22nd", "5"));
    EXPECT_EQ(t.row(11), Line(" 2. ", "A Name Longer Than Tw", "999", "3rd", "12"));
    EXPECT_EQ(t.row(12), Spaces(80));
    // The champion line shows the whole name: 29 + 9 + 27 = 65 characters from column 8 (7.5 -> 8).
    EXPECT_EQ(t.row(3), Spaces(7) + "All Time Champion is " + longName + " with 1,234,567" + Spaces(8));
    const struct {
        int col, colour;
    } cells[] = {{2, 15}, {5, 15}, {6, 11}, {26, 11}, {27, 15}, {40, 15}, {41, 12}, {47, 12}, {48, 14}, {54, 14}};
    for (const auto& c : cells) EXPECT_EQ(fg(10, c.col), c.colour) << "column " << c.col;
}

TEST_F(ScoreCard, EqualScoresKeepRecordOrder) {
    writePlayers({{"REC 1", 500}, {"REC 2", 1200}, {"REC 3", 700}, {"REC 4", 1200}, {"REC 5", 1200}});
    show("x");
    const char* order[] = {"REC 2", "REC 4", "REC 5", "REC 3", "REC 1"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.row(10 + i).substr(1, 4), " " + std::to_string(i + 1) + ". ");
        EXPECT_EQ(t.row(10 + i).substr(5, 5), order[i]);
    }
}

TEST_F(ScoreCard, PagesOfTenWithAPause) {
    struct Case {
        int players;
        std::string keys;
        int pauses;        // page prompts shown
        bool closing;      // "Press any key to continue..." shown
        int firstOnPage;   // rank on row 10 at the end
        int lastOnPage;    // rank of the last line shown
        size_t keysLeft;
    };
    const Case cases[] = {
        {10, "xz", 0, true, 1, 10, 1},  // exactly one page: no pause
        {11, "xyz", 1, true, 11, 11, 1},
        {20, "xyz", 1, true, 11, 20, 1},  // no pause after the last position
        {21, "xyqz", 2, true, 21, 21, 1},
        {11, "Az", 1, false, 1, 10, 1},  // "A" leaves at once
        {25, "xaz", 2, false, 11, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, keys " + c.keys);
        writePlayers(Numbered(c.players));
        t.line.sent.clear();
        show(c.keys);
        EXPECT_EQ(keysLeft(), c.keysLeft);

        size_t pauses = 0;
        for (size_t at = 0; (at = t.line.sent.find("[ ]ontinue   [ ]bort ", at)) != std::string::npos; ++at) ++pauses;
        EXPECT_EQ(pauses, static_cast<size_t>(c.pauses));
        EXPECT_EQ(sent("Press any key to continue..."), c.closing);

        const int shown = c.lastOnPage - c.firstOnPage + 1;
        for (int k = 1; k <= 10; ++k) {
            const std::string row = t.row(9 + k);
            const int rank = c.firstOnPage + k - 1;
            if (k <= shown) {
                std::string rankText = std::to_string(rank) + ". ";
                if (rank < 10) rankText.insert(0, " ");
                EXPECT_EQ(row.substr(1, 4 + 21), rankText + PadText("PLAYER " + std::to_string(rank), 21))
                    << "row " << 9 + k;
            } else {
                EXPECT_EQ(row, Spaces(80)) << "row " << 9 + k;
            }
        }
        if (c.closing) {
            EXPECT_EQ(t.row(21), Spaces(80));  // the closing prompt is erased after the key
        } else {
            // Left at the pause: the prompt stays as drawn.
            EXPECT_EQ(t.row(21), Spaces(25) + "*** [C]ontinue   [A]bort ***" + Spaces(27));
            const struct {
                int col, colour;
            } cells[] = {{26, 12}, {29, 12}, {30, 15}, {31, 12}, {32, 15},
                         {43, 15}, {44, 12}, {45, 15}, {51, 12}, {53, 12}};
            for (const auto& cell : cells) EXPECT_EQ(fg(21, cell.col), cell.colour) << "column " << cell.col;
        }
    }
}

// A keyboard that, each time the card looks for a key, checks whether another node could take
// the player file for itself.
class ProbingKeyboard : public Keyboard {
public:
    ProbingKeyboard(std::string path, std::string keys) : path_(std::move(path)), keys_(keys.begin(), keys.end()) {}
    std::string readKey() override {
        PosixFileSystem otherNode;
        try {
            otherNode.open(path_, OpenMode::ReadWrite, ShareMode::Exclusive);
        } catch (const RunTimeError& e) {
            if (e.number != kErrPermissionDenied) throw;
            ++refused;
        }
        ++probes;
        // Every other look finds a key: keys waiting when a prompt opens are dropped.
        keyNow_ = !keyNow_;
        if (!keyNow_ || keys_.empty()) return {};
        std::string k(1, keys_.front());
        keys_.pop_front();
        return k;
    }
    int pollFd() const override { return -1; }
    int probes = 0;
    int refused = 0;

private:
    std::string path_;
    std::deque<char> keys_;
    bool keyNow_ = true;
};

TEST_F(ScoreCard, PlayerFileIsFreeWhileTheCallerIsAtAPause) {
    writePlayers(Numbered(25));
    ProbingKeyboard keys(t.dir.file("QUILL-DR.DAT"), "xxx");
    SessionState s{t.console, keys, t.line, t.clock, t.files, t.random};
    s.door.gameDir = t.dir.path();
    s.door.localMode = true;
    s.door.multiNode = true;
    startClock(s);
    ShowScoreCard(s, false);
    EXPECT_GE(keys.probes, 3);
    EXPECT_EQ(keys.refused, 0);
    EXPECT_EQ(t.row(10).substr(1, 4), "21. ");
}

TEST_F(ScoreCard, DamagedRecordsShowSafely) {
    // A name with control bytes, negative scores, dates without a day, and a record cut short
    // after more than half of it.
    const std::string nasty = std::string("EVIL\x1b[2J\x07\x08", 10) + std::string(1, '\0') + "X\x8e";
    Player cut{"CUT SHORT", 5, "03-15-2026", 3};
    writePlayers({{nasty, 50, "03-09-2026", 2},
                  {"NEGATIVE", -1234, "xx-yy-zzzz", 4},
                  {"SMALL DEBT", -123, Spaces(10), 6},
                  {"NO DAY", 40, "03-00-2026", 1},
                  {"FAR DAY", 30, "03-32-2026", 1}},
                 Bytes(cut).substr(0, 50));  // name, score, days played and a little more
    show("x");
    EXPECT_EQ(t.row(10), Line(" 1. ", "EVIL?[2J?? X\x8e" + Spaces(8), "50", "9th", "2"));
    EXPECT_EQ(t.row(11), Line(" 2. ", PadText("NO DAY", 21), "40", "", "1"));
    EXPECT_EQ(t.row(12), Line(" 3. ", PadText("FAR DAY", 21), "30", "", "1"));
    EXPECT_EQ(t.row(13), Line(" 4. ", PadText("SMALL DEBT", 21), "-123", "", "6"));
    EXPECT_EQ(t.row(14), Line(" 5. ", PadText("NEGATIVE", 21), "-1,234", "", "4"));
    EXPECT_EQ(t.row(15), Spaces(80));  // a record cut short is no player, however much of it is there
    EXPECT_EQ(t.line.sent.find("CUT SHORT"), std::string::npos);
    for (char c : {'\x07', '\x08', '\0'}) EXPECT_EQ(t.line.sent.find(c), std::string::npos) << int(c);
    EXPECT_EQ(t.line.sent.find("EVIL\x1b"), std::string::npos);
}

TEST_F(ScoreCard, SaveFirstWritesTheCallerAndRefreshesTheChampion) {
    for (bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst);
        t.dir.write("QUILL-DR.DAT", "");
        t.files.remove(t.dir.file("QUILL-DR.CHP"));
        t.s.door.handsPerDay = 10;
        RunMonthMaintenance(t.s);
        FindOrCreatePlayer(t.s);
        t.s.player.record.monthlyScore = Currency::fromWhole(987654);
        show("x", saveFirst);
        EXPECT_EQ(t.row(10).substr(26, 14), Spaces(7) + "987,654");
        EXPECT_EQ(t.row(3).find("JOHN SMITH with 987,654") != std::string::npos, saveFirst);
        std::string f = t.dir.read("QUILL-DR.DAT");
        PlayerRecord stored = PlayerRecord::decode(reinterpret_cast<const uint8_t*>(f.data()));
        EXPECT_EQ(stored.monthlyScore, Currency::fromWhole(saveFirst ? 987654 : 500));
    }
}

// At the end of play the card is shown without a save: the caller's own line shows, and is ranked
// by, the money the caller has now, not what the file held at the last save.
TEST_F(ScoreCard, TheCallersLineShowsTheMoneyTheCallerHas) {
    struct Case {
        int64_t saved, now;
        int row;  // of the caller's line
        std::string shown;
    };
    const Case cases[] = {{1207, 1142, 11, "1,142"}, {1, 0, 13, "0"}, {500, 2000, 10, "2,000"}, {500, 500, 13, "500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        t.s.door.callerName = "ROLAN VESS";
        t.s.door.handsPerDay = 10;
        RunMonthMaintenance(t.s);
        writePlayers({{"ANNA", 1150}, {"ROLAN VESS", c.saved, "03-09-2026", 4}, {"BORIS", 1100}, {"CARLA", 900}});
        FindOrCreatePlayer(t.s);
        ASSERT_EQ(t.s.player.recordNumber, 2);
        t.s.player.record.monthlyScore = Currency::fromWhole(c.now);
        show("x");
        EXPECT_EQ(t.row(c.row),
                  Line(" " + std::to_string(c.row - 9) + ". ", PadText("ROLAN VESS", 21), c.shown, "10th", "5"));
        EXPECT_EQ(t.s.player.recordNumber, 2);
        // Nothing is written: the session's end saves the record.
        const std::string f = t.dir.read("QUILL-DR.DAT");
        EXPECT_EQ(PlayerRecord::decode(reinterpret_cast<const uint8_t*>(f.data()) + 93).monthlyScore,
                  Currency::fromWhole(c.saved));
        t.s.player.recordNumber = 0;
    }
}

// A caller whose record has not reached the file yet (the file was started afresh meanwhile) is
// shown where the next save puts it.
TEST_F(ScoreCard, TheCallersLineAfterTheFileWasStartedAfresh) {
    writePlayers({{"ANNA", 1150}});
    t.s.player.recordNumber = 4;
    t.s.player.record.name = PadText("ROLAN VESS", 30);
    t.s.player.record.monthlyScore = Currency::fromWhole(1500);
    t.s.player.record.lastPlayed = "03-10-2026";
    t.s.player.record.daysPlayed = 2;
    show("x");
    EXPECT_EQ(t.row(10), Line(" 1. ", PadText("ROLAN VESS", 21), "1,500", "10th", "2"));
    EXPECT_EQ(t.row(11), Line(" 2. ", PadText("ANNA", 21), "1,150", "10th", "1"));
}

// Another caller's record where the caller's was (the file was put back meanwhile) keeps its own
// line: the caller's line stands where the next save puts it, the caller's record or the end.
TEST_F(ScoreCard, TheCallersLineNeverTakesAnotherCallersPlace) {
    struct Case {
        const char* what;
        std::vector<Player> file;
        std::vector<std::string> shown;  // rows 10 on: name and score
    };
    const Case cases[] = {
        {"the caller further on", {{"ANNA", 1150}, {"CARLA", 900}, {"ROLAN VESS", 10}},
         {"ROLAN VESS 1,500", "ANNA 1,150", "CARLA 900"}},
        {"the caller nowhere", {{"ANNA", 1150}, {"CARLA", 900}}, {"ROLAN VESS 1,500", "ANNA 1,150", "CARLA 900"}},
        {"the caller in place", {{"ANNA", 1150}, {"rolan vess", 10}}, {"ROLAN VESS 1,500", "ANNA 1,150"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePlayers(c.file);
        t.s.player.recordNumber = 2;
        t.s.player.record.name = PadText("ROLAN VESS", 30);
        t.s.player.record.monthlyScore = Currency::fromWhole(1500);
        show("x");
        for (size_t i = 0; i < c.shown.size(); ++i) {
            const std::string row = t.row(10 + static_cast<int>(i));
            const std::string name = TrimRight(row.substr(5, 21));
            const std::string score = row.substr(26, 14).substr(row.substr(26, 14).find_first_not_of(' '));
            EXPECT_EQ(name == "rolan vess" ? "ROLAN VESS " + score : name + " " + score, c.shown[i])
                << "row " << 10 + i;
        }
        EXPECT_EQ(t.row(10 + static_cast<int>(c.shown.size())), Spaces(80));
    }
}

}  // namespace
}  // namespace quill
