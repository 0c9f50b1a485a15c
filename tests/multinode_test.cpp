// A board of many nodes sharing one game directory: callers on every node at once, a node that
// holds the player file for a while or for too long, and two nodes that start the first sessions of
// a new month together. Each caller is on a node's own pseudo-terminal (FOSSIL) with the node's own
// drop file, as the BBS runs the door.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board.h"
#include "caller.h"
#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

constexpr const char* kMarchNoon = "2026-03-05 12:00:00";
constexpr const char* kAprilNoon = "2026-04-05 12:00:00";
constexpr int kHandsPerDay = 40;
constexpr int kRetries = 25;  // refused accesses waited out, one second each, before the error

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Trim(std::string t) {
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));  // a last line without its end
    return lines;
}

// Money as the bulletins show it: whole units with thousands separators.
std::string Thousands(long long units) {
    std::string digits = std::to_string(units < 0 ? -units : units);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return units < 0 ? "-" + digits : digits;
}

std::string RightAligned(const std::string& t, size_t width) {
    return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// Another node's hold on a file: an exclusive lock of the whole file on an open file description,
// as a node that opens it for exclusive access takes it. Let go when this goes.
class HeldFile {
public:
    explicit HeldFile(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        locked_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    ~HeldFile() {
        if (fd_ >= 0) close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

// ---- Steps of a caller through the door ------------------------------------------------------

bool AtMenu(const Terminal& t) { return t.contains("Sit Down At The Table"); }
bool ScoreCardShown(const Terminal& t) { return t.contains("Press any key to continue..."); }

bool ReachMenu(Terminal& t) { return PassAnyKey(t) && t.cycleUntil({"S"}, [&] { return AtMenu(t); }, 40, 1.0); }

// Every row of the caller's screen.
std::string WholeScreen(const Terminal& t) {
    std::string out;
    for (int r = 1; r <= t.rows(); ++r) out += t.row(r) + "\n";
    return out;
}

// ---- What the shared files must hold ---------------------------------------------------------

// A month's players in ranking order: highest score first, equal scores in record order.
std::vector<PlayerRow> Ranked(std::vector<PlayerRow> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PlayerRow& a, const PlayerRow& b) { return a.monthlyScore > b.monthlyScore; });
    return rows;
}

// Both bulletins are whole and agree with the player file: the heading, both champions, the
// column headings, the top ten in rank order (each with the score, the day last played and the days
// played that the player file holds) and the closing rule as the file's last line; the ANSI one
// is the same text with its colours.
void ExpectWholeBulletins(const Board& board, const std::string& allTimeLine, const std::string& lastMonthLine) {
    const std::string ascii = board.dir().read(board.asciiBulletin().substr(board.dir().path().size()));
    const std::string ansi = board.dir().read(board.ansiBulletin().substr(board.dir().path().size()));
    ASSERT_FALSE(ascii.empty());
    ASSERT_FALSE(ansi.empty());

    const std::vector<PlayerRow> ranked = Ranked(ReadPlayerFile(board.dir()));
    std::vector<std::string> expected{
        "\f",
        std::string(21, ' ') + "- Quillon Draw Score Card -",
        std::string(79, '\xDF'),
        allTimeLine,
        std::string(5, ' ') + std::string(70, '\xC4'),
        lastMonthLine,
        std::string(79, '\xCD'),
        " Rank       Players               Total    Last    Days   Times",
        "  ##         Name                 Score   Played  Played  Bankrupt",
        std::string(79, '\xCD'),
    };
    for (size_t i = 0; i < ranked.size() && i < 10; ++i) {
        const PlayerRow& p = ranked[i];
        std::string name = p.name.substr(0, 21);
        name.resize(21, ' ');
        const std::string day = p.lastPlayed.substr(3, 2);
        ASSERT_EQ(day, "05") << "the ordinal below is that of the 5th";
        expected.push_back("  " + RightAligned(std::to_string(i + 1), 2) + ". " + name +
                           RightAligned(Thousands(p.monthlyScore / 10000), 13) + RightAligned("5th", 7) +
                           RightAligned(std::to_string(p.daysPlayed), 7));
    }
    expected.push_back(std::string(79, '\xDF'));

    ASSERT_GE(ascii.size(), 2u);
    EXPECT_EQ(ascii.substr(ascii.size() - 2), "\r\n") << "the last line is ended";
    std::vector<std::string> lines = SplitCrLf(ascii);
    // The champion lines are centred: compare them without their indent.
    for (size_t row : {size_t{3}, size_t{5}})
        if (row < lines.size()) lines[row] = Trim(lines[row]);
    EXPECT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size() && i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

    // The ANSI bulletin: the same lines with colour sequences, after its clear screen and before its reset.
    EXPECT_EQ(ansi.substr(0, 6), "\x1b[2J\r\n");
    ASSERT_GE(ansi.size(), 6u);
    EXPECT_EQ(ansi.substr(ansi.size() - 6), "\x1b[0m\r\n");
    std::string plain;
    for (size_t i = 0; i < ansi.size(); ++i) {
        if (ansi[i] == '\x1b') {
            i = ansi.find_first_of("mJ", i);
            if (i == std::string::npos) break;
            continue;
        }
        plain += ansi[i];
    }
    EXPECT_EQ(plain, ascii.substr(1) + "\r\n");
}

// The activity log holds one whole entry per name, each begun at noon on `date` and ended by `reason`,
// in any order.
void ExpectLogEntries(const GameDir& dir, const std::vector<std::string>& names, const std::string& date,
                      const std::string& reason) {
    const LogLines log = ReadLog(dir);
    EXPECT_TRUE(log.crlf);
    ASSERT_EQ(log.lines.size(), 3 * names.size()) << dir.read("QUILL-DR.LOG");
    std::multiset<std::string> seen;
    for (size_t at = 0; at < log.lines.size(); at += 3) {
        EXPECT_EQ(log.lines[at], std::string(58, '='));
        const std::string& in = log.lines[at + 1];
        const std::string& out = log.lines[at + 2];
        const std::string tail = " 12:00 " + date + " 38400 Color";
        ASSERT_GT(in.size(), 4 + tail.size()) << in;
        EXPECT_EQ(in.substr(0, 4), "IN: ");
        EXPECT_EQ(in.substr(in.size() - tail.size()), tail);
        seen.insert(in.substr(4, in.size() - 4 - tail.size()));
        EXPECT_EQ(out.substr(0, 5), "OUT: ");
        EXPECT_EQ(out.size(), 10 + 1 + reason.size()) << out;
        EXPECT_EQ(out.substr(out.size() - reason.size() - 1), " " + reason);
    }
    EXPECT_EQ(seen, std::multiset<std::string>(names.begin(), names.end()));
}

// ---- Sixteen callers at once -----------------------------------------------------------------

struct Played {
    bool done = false;
    long long money = -1;  // what the table showed after the last hand
    std::string failure;
};

TEST(ProgramMultiNode, SixteenCallersAtOnceEachKeepTheirMoneyAndTheStandingsAreWhole) {
    constexpr int kNodes = 16;
    constexpr int kHands = 3;
    const std::vector<std::string> names{
        "ADA QUILL",     "BASIL THORNE", "CORVIN ASHDOWN", "DELPHINE WREN", "ESMOND KAY",   "FENWICK LOAM",
        "GRETA HOLM",    "HOLLIS WREN",  "IDA FENN",       "JUDE MARLOW",   "KIT ORLEY",    "LEN ASHBY",
        "MAREN COLT",    "NILS BRAMBLE", "ODILE MARSH",    "PIERS DUNMORE"};
    ASSERT_EQ(names.size(), static_cast<size_t>(kNodes));
    Board board;

    // Every session reaches the table before any of them deals: all sixteen are in the door at once.
    std::atomic<int> atTheTable{0};
    auto waitForEveryone = [&] {
        ++atTheTable;
        for (const double until = Now() + 120; atTheTable < kNodes && Now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    std::vector<std::unique_ptr<NodeCall>> nodes;
    std::vector<Played> played(kNodes);
    std::vector<std::jthread> callers;  // declared after what they use: joined first
    for (int i = 0; i < kNodes; ++i) {
        // Doors are started here, one after the other, and each caller then plays on a thread of its own.
        nodes.push_back(std::make_unique<NodeCall>(board, i + 1, names[static_cast<size_t>(i)],
                                                   std::to_string(7001 + i), kMarchNoon));
        callers.emplace_back([&, i, &node = *nodes.back()] {
            Caller& c = node.caller();
            Played& result = played[static_cast<size_t>(i)];
            const bool atTable = PassAnyKey(c) && EnterTable(c);
            if (!atTable) result.failure = "start-up to the table" + c.dump();
            waitForEveryone();
            if (!atTable) return;
            if (atTheTable < kNodes) {
                result.failure = "the others never all reached the table";
                return;
            }
            for (int hand = 1; hand <= kHands; ++hand) {
                if (!Deal(c, hand)) {
                    result.failure = "hand " + std::to_string(hand) + c.dump();
                    return;
                }
            }
            result.money = Bankroll(c);
            if (!LeaveTheTable(c)) {
                result.failure = "leaving" + c.dump();
                return;
            }
            result.done = node.door().exitCode() == 0;
            if (!result.done) result.failure = "exit code " + std::to_string(node.door().exitCode());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    for (std::jthread& t : callers) t.join();
    for (int i = 0; i < kNodes; ++i) {
        ASSERT_TRUE(played[static_cast<size_t>(i)].done) << names[static_cast<size_t>(i)] << ": "
                                                         << played[static_cast<size_t>(i)].failure;
    }

    // Each caller's record holds the money that caller's screen showed.
    const std::vector<PlayerRow> rows = ReadPlayerFile(board.dir());
    ASSERT_EQ(rows.size(), static_cast<size_t>(kNodes));
    for (int i = 0; i < kNodes; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        SCOPED_TRACE(name);
        auto row = std::find_if(rows.begin(), rows.end(), [&](const PlayerRow& r) { return r.name == name; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const PlayerRow& r) { return r.name == name; }), 1);
        EXPECT_EQ(row->monthlyScore, played[static_cast<size_t>(i)].money * 10000);
        EXPECT_EQ(row->handsLeft, kHandsPerDay - kHands);  // the prepared fourth hand is given back
        EXPECT_EQ(row->lastPlayed, "03-05-2026");
        EXPECT_EQ(row->daysPlayed, 1);
    }
    ExpectLogEntries(board.dir(), names, "03-05-2026", "Normal Exit");

    // The first ever session made the champion file; every save since put the highest score in it.
    const PlayerRow best = Ranked(rows).front();
    std::set<std::string> bestNames;
    for (const PlayerRow& r : rows)
        if (r.monthlyScore == best.monthlyScore) bestNames.insert(r.name);
    const std::string champion = Trim(board.dir().read("QUILL-DR.CHP").substr(50, 30));
    EXPECT_EQ(bestNames.count(champion), 1u) << champion;
    ExpectWholeBulletins(board, "All Time Champion is " + champion + " with " + Thousands(best.monthlyScore / 10000),
                         "Last Months Champion is No Champ with 0");
}

// ---- A node that holds the player file -------------------------------------------------------

// Another node holds the player file for three seconds while the caller asks for the score card,
// which saves the caller's record first: the door waits without a word and goes on once it is free.
TEST(ProgramMultiNode, APlayerFileHeldForAMomentIsWaitedForWithoutAWord) {
    Board board;
    NodeCall node(board, 4, "HOLLIS WREN", "4101", kMarchNoon);
    Caller& c = node.caller();
    ASSERT_TRUE(ReachMenu(c)) << c.dump();
    c.settle(300);
    const std::string menu = WholeScreen(c);
    {
        HeldFile held(board.dir().file("QUILL-DR.DAT"));
        ASSERT_TRUE(held.locked());
        c.send("2");
        const double until = Now() + 3;
        while (Now() < until && !c.exited()) c.pump(50);
        EXPECT_EQ(WholeScreen(c), menu) << "nothing is shown while the door waits";
        ASSERT_FALSE(c.exited());
    }
    ASSERT_TRUE(c.waitFor([&] { return ScoreCardShown(c); }, 20)) << c.dump();
    EXPECT_TRUE(c.contains(" 1. HOLLIS WREN")) << c.dump();
    EXPECT_FALSE(c.contains("Permission denied")) << c.dump();

    ASSERT_TRUE(c.pressUntil(" ", [&] { return AtMenu(c); }, 20, 2)) << c.dump();
    ASSERT_TRUE(c.cycleUntil({"1"}, [&] { return TableShown(c); }, 30, 1.5)) << c.dump();
    ASSERT_TRUE(Deal(c, 1)) << c.dump();
    const long long money = Bankroll(c);
    ASSERT_TRUE(LeaveTheTable(c)) << c.dump();
    EXPECT_EQ(node.door().exitCode(), 0);

    const std::vector<PlayerRow> rows = ReadPlayerFile(board.dir());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].monthlyScore, money * 10000);
    EXPECT_FALSE(board.dir().exists("QUILL-DR.ERR")) << board.dir().read("QUILL-DR.ERR");
    ExpectLogEntries(board.dir(), {"HOLLIS WREN"}, "03-05-2026", "Normal Exit");
}

// Another node holds the player file past every retry while the session ends: the door reports
// "Permission denied", logs error 70 and ends, and what was saved before stays as it was.
TEST(ProgramMultiNode, APlayerFileHeldPastTheRetriesIsReportedAndNothingSavedIsLost) {
    Board board;
    // Two callers of earlier sessions.
    PlayerRow earlier;
    earlier.monthlyScore = 812 * 10000LL;
    earlier.daysPlayed = 2;
    earlier.handsLeft = 31;
    earlier.handsPlayed = 9;
    earlier.lastPlayed = "03-05-2026";
    earlier.dayMarks = "OOXOX" + std::string(26, 'O');
    PlayerRow first = earlier, second = earlier;
    first.name = "IDA FENN";
    second.name = "NILS BRAMBLE";
    second.monthlyScore = 3050 * 10000LL;
    board.dir().write("QUILL-DR.DAT", EncodePlayer(first) + EncodePlayer(second));
    board.dir().write("QUILL-DR.CHP", EncodeChampion("DAVE", 700, "03-01-2026", "NILS BRAMBLE", 3050, 5));

    NodeCall node(board, 2, "JUDE MARLOW", "4202", kMarchNoon);
    Caller& c = node.caller();
    ASSERT_TRUE(ReachMenu(c)) << c.dump();
    // The score card saves the caller's record; two hands are then played and not yet saved.
    ASSERT_TRUE(c.pressUntil("2", [&] { return ScoreCardShown(c); }, 20, 2)) << c.dump();
    ASSERT_TRUE(c.pressUntil(" ", [&] { return AtMenu(c); }, 20, 2)) << c.dump();
    ASSERT_TRUE(c.cycleUntil({"1"}, [&] { return TableShown(c); }, 30, 1.5)) << c.dump();
    ASSERT_TRUE(Deal(c, 1)) << c.dump();
    ASSERT_TRUE(Deal(c, 2)) << c.dump();
    ASSERT_TRUE(QuitToScoreCardOffer(c)) << c.dump();

    const std::vector<std::string> kept{"QUILL-DR.DAT", "QUILL-DR.CHP", "QUILL-DR.LOG"};
    std::vector<std::string> before;
    for (const std::string& f : kept) before.push_back(board.dir().read(f));
    const std::vector<PlayerRow> saved = ReadPlayerFile(board.dir());
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].name, "JUDE MARLOW");
    EXPECT_EQ(saved[2].monthlyScore, 500 * 10000LL);
    EXPECT_EQ(saved[2].handsLeft, kHandsPerDay);
    {
        HeldFile held(board.dir().file("QUILL-DR.DAT"));
        ASSERT_TRUE(held.locked());
        c.send("N");  // no score card: the session ends and saves
        ASSERT_TRUE(c.waitForText("Permission denied", kRetries + 20)) << c.dump();
        ASSERT_TRUE(c.waitExit(15)) << c.dump();
    }
    EXPECT_TRUE(c.contains("Please notify SYSOP of program failure in Quillon Draw")) << c.dump();
    EXPECT_NE(node.door().exitCode(), 0);

    const std::string errorLog = board.dir().read("QUILL-DR.ERR");
    const std::vector<std::string> errors = SplitCrLf(errorLog);
    ASSERT_EQ(errors.size(), 1u) << errorLog;
    EXPECT_EQ(errorLog.substr(errorLog.size() - 2), "\r\n");
    const std::string prefix = "Quillon Draw ERROR 70 on 03-05-2026 at 12:";
    EXPECT_EQ(errors[0].substr(0, prefix.size()), prefix) << errors[0];

    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(board.dir().read(kept[i]), before[i]) << kept[i];
    EXPECT_FALSE(board.dir().exists("bulletins/QUILLDR.ASC"));
    EXPECT_FALSE(board.dir().exists("bulletins/QUILLDR.ANS"));
}

// ---- The first sessions of a new month on two nodes at once ----------------------------------

TEST(ProgramMultiNode, TwoNodesStartingANewMonthTogetherRollItOverOnce) {
    Board board;
    PlayerRow old;
    old.daysPlayed = 4;
    old.handsLeft = 0;
    old.handsPlayed = kHandsPerDay;
    old.lastPlayed = "03-28-2026";
    old.dayMarks = std::string(27, 'O') + "X" + std::string(3, 'O');
    std::string march;
    for (const auto& [name, money] : {std::pair<const char*, int64_t>{"ALICE", 1234}, {"BOB", 2000}, {"CAROL", 900}}) {
        old.name = name;
        old.monthlyScore = money * 10000;
        march += EncodePlayer(old);
    }
    board.dir().write("QUILL-DR.DAT", march);
    board.dir().write("QUILL-DR.CHP", EncodeChampion("DAVE", 700, "03-01-2026", "EVE", 50000, 28));

    NodeCall a(board, 1, "KIT ORLEY", "5101", kAprilNoon);
    NodeCall b(board, 2, "LEN ASHBY", "5102", kAprilNoon);
    Caller& ca = a.caller();
    Caller& cb = b.caller();
    ASSERT_TRUE(ca.waitForTextAt(23, 26, kAnyKeyLine, 30)) << ca.dump();
    ASSERT_TRUE(cb.waitForTextAt(23, 26, kAnyKeyLine, 30)) << cb.dump();
    // Both callers answer at the same moment, and stop the title art at the same moment: the month
    // maintenance follows at once on both nodes.
    ca.send(" ");
    cb.send(" ");
    for (Caller* c : {&ca, &cb}) {
        auto answered = [&] { return c->text(23, 26, 29) != kAnyKeyLine; };
        // A key that came too early is pressed again.
        ASSERT_TRUE(c->waitFor(answered, 10) || c->pressUntil(" ", answered, 30, 3)) << c->dump();
    }
    ca.settle(300);
    cb.settle(300);
    ca.send("S");
    cb.send("S");
    ASSERT_TRUE(ca.cycleUntil({"S"}, [&] { return AtMenu(ca); }, 40, 1.0)) << ca.dump();
    ASSERT_TRUE(cb.cycleUntil({"S"}, [&] { return AtMenu(cb); }, 40, 1.0)) << cb.dump();

    std::vector<long long> money;
    for (Caller* c : {&ca, &cb}) {
        ASSERT_TRUE(c->cycleUntil({"1"}, [&] { return TableShown(*c); }, 30, 1.5)) << c->dump();
        EXPECT_EQ(HandCounter(*c), "01 OF 40") << "a new month's first day";
        EXPECT_EQ(Bankroll(*c), 500);
        ASSERT_TRUE(Deal(*c, 1)) << c->dump();
        money.push_back(Bankroll(*c));
        ASSERT_TRUE(LeaveTheTable(*c)) << c->dump();
    }
    EXPECT_EQ(a.door().exitCode(), 0);
    EXPECT_EQ(b.door().exitCode(), 0);

    // One rollover: March's leader is last month's champion, and April's file holds both new callers.
    const std::string champion = board.dir().read("QUILL-DR.CHP");
    ASSERT_EQ(champion.size(), 90u);
    EXPECT_EQ(Trim(champion.substr(0, 30)), "BOB");
    EXPECT_EQ(champion.substr(30, 8), EncodeChampion("", 2000, "", "", 0, 0).substr(30, 8));
    EXPECT_EQ(champion.substr(38, 10), "04-05-2026");
    EXPECT_EQ(Trim(champion.substr(50, 30)), "EVE");
    EXPECT_EQ(champion.substr(80, 10), EncodeChampion("", 0, "", "", 50000, 5).substr(80, 10));
    const std::vector<PlayerRow> rows = ReadPlayerFile(board.dir());
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string& name = (i == 0 ? a : b).name();
        auto row = std::find_if(rows.begin(), rows.end(), [&](const PlayerRow& r) { return r.name == name; });
        ASSERT_NE(row, rows.end()) << name;
        EXPECT_EQ(row->monthlyScore, money[i] * 10000) << name;
        EXPECT_EQ(row->daysPlayed, 1) << name;
        EXPECT_EQ(row->lastPlayed, "04-05-2026") << name;
    }
    EXPECT_FALSE(board.dir().exists("QUILL-DR.TMP"));
    ExpectLogEntries(board.dir(), {a.name(), b.name()}, "04-05-2026", "Normal Exit");
    ExpectWholeBulletins(board, "All Time Champion is EVE with 50,000", "Last Months Champion is BOB with 2,000");
}

}  // namespace
}  // namespace quill::e2e
