// The door killed with SIGKILL at random moments: sessions of many callers on many nodes of one
// board, each node with a clock of its own that moves on from session to session across days and
// months, and some of the doors killed, either after a random time (at start-up, at the table, in
// the score card's save, on the way out) or by strace at the Nth call of a file operation (an
// open, a lock, a write, a deletion, a rename), which lands kills in saves and month rollovers.
//
// Watched throughout, between the sessions of each caller: a record saved by a session that ended
// is there byte for byte when the caller comes back in the same month; a record once there is
// never lost within its month, whatever was killed meanwhile; no caller turns up in a month in
// which none of the caller's sessions ran (last month's file left behind by a killed rollover);
// no name twice; the all-time champion at least every stored score. Every session that is not
// killed must reach the table and end normally: the next session after a kill starts without help.
// At the end, after a last round of sessions, every file is whole.
//
// KILL_SESSIONS sessions (16) on KILL_NODES nodes (4); KILL_SEED picks the callers, dates and
// kills (printed, to run the same plan again; unset, one fixed plan for the short run and one from
// the clock for a run whose size is given); QUILL_KILL_VERBOSE=1 prints every session.
// `make kill-test` runs 200 sessions on 8 nodes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "board.h"
#include "caller.h"
#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

constexpr int kHandsPerDay = 40;
constexpr int kKilledExit = 128 + SIGKILL;
const char* const kNames[] = {"ADA QUILL",     "BASIL THORNE", "CORVIN ASHDOWN", "DELPHINE WREN", "ESMOND KAY",
                              "FENWICK LOAM",  "GRETA HOLM",   "HOLLIS WREN",    "IDA FENN",      "JUDE MARLOW",
                              "KIT ORLEY",     "LEN ASHBY",    "MAREN COLT",     "NILS BRAMBLE",  "ODILE MARSH",
                              "PIERS DUNMORE", "QUINN TALLOW", "ROSALIND BRAE",  "SILAS MOTT",    "TILDA VANE"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

int64_t Le(const std::string& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    if (bytes == 2) return static_cast<int16_t>(v);
    return static_cast<int64_t>(v);
}

// The champion record as the test reads it: the month the player file belongs to (year * 12 +
// month - 1, -1 when no month), the rollover mark, the all-time score.
struct Champion {
    bool whole = false;
    int month = -1;
    bool marked = false;
    int64_t allTimeScore = 0;
};

Champion ReadChampion(const GameDir& dir) {
    const std::string b = dir.read("QUILL-DR.CHP");
    Champion c;
    c.whole = b.size() == 90;
    if (b.size() < 90) return c;
    const std::string date = b.substr(38, 10);  // MM-DD-YYYY
    const int mm = std::atoi(date.substr(0, 2).c_str()), yyyy = std::atoi(date.substr(6, 4).c_str());
    if (mm >= 1 && mm <= 12 && yyyy > 0) c.month = yyyy * 12 + mm - 1;
    // The mark of a rollover that stopped half way: the negated month in the field after the date.
    c.marked = c.month >= 0 && Le(b, 48, 2) == -1 - c.month % 32000;
    c.allTimeScore = Le(b, 80, 8);
    return c;
}

// The player file and the month it belongs to, read as a look from outside while nodes work: the
// month is read before and after, and the look counts only when it did not change meanwhile.
struct Look {
    bool steady = false;
    int firstMonth = -1;  // as read before the player file
    int month = -1;       // as read after it
    bool marked = false;
    int64_t allTimeScore = 0;  // read after the player file
    std::string bytes;
    std::vector<PlayerRow> rows;

    int count(const std::string& name) const {
        return static_cast<int>(
            std::count_if(rows.begin(), rows.end(), [&](const PlayerRow& r) { return r.name == name; }));
    }
    std::string record(const std::string& name) const {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name) return bytes.substr(i * 93, 93);
        return "";
    }
};

Look LookAt(const GameDir& dir) {
    Look l;
    const Champion before = ReadChampion(dir);
    l.bytes = dir.read("QUILL-DR.DAT");
    const Champion after = ReadChampion(dir);
    l.steady = before.month == after.month && after.month >= 0;
    l.firstMonth = before.month;
    l.month = after.month;
    l.marked = after.marked;
    l.allTimeScore = after.allTimeScore;
    l.rows = DecodePlayers(l.bytes);
    return l;
}

// A caller's first record of a month as it is added, before any save: its money has not been
// weighed against the all-time champion yet (the save does that).
bool Unsaved(const PlayerRow& r) {
    return r.monthlyScore == 500 * 10000LL && r.wins + r.handsLost + r.handsFolded == 0;
}

// ---- The plan ----------------------------------------------------------------------------------

enum class Kill { None, Timer, Strace };

struct Plan {
    std::string start;  // the node's clock at the door's start
    std::string seed;
    int hands = 0;      // hands dealt before leaving
    Kill kill = Kill::None;
    int delayMs = 0;    // Timer: after the door's start
    std::string call;   // Strace: the system call whose Nth use kills the door
    std::string file;   // counting only its uses on this file, when set
    int nth = 0;
};

// The file operations a strace kill lands on, with how many of each a short session makes.
// A file named counts only the calls on that file of the game directory.
struct Call {
    const char* name;
    int most;
    int least = 1;
    const char* file = "";
};
constexpr Call kCalls[] = {{"openat", 40},
                           {"fcntl", 30},
                           {"pread64", 40},
                           {"pwrite64", 12},
                           {"write", 300},
                           {"unlink", 3},
                           {"rename", 2},
                           {"ftruncate", 3},
                           {"pwrite64", 3, 1, "QUILL-DR.DAT"},  // saves
                           {"pwrite64", 4, 1, "QUILL-DR.CHP"},  // the champion's, a save's and a rollover's
                           {"unlink", 1, 1, "QUILL-DR.DAT"}};   // a rollover's last step

std::string ClockText(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
    return out;
}

// The sessions' starts move on by 2 to 40 hours each, from late January (a short run sees a
// month rolled over too), never within the caller's hour before midnight (the door would offer a
// session cut short there, which other tests cover).
std::vector<Plan> MakePlans(int sessions, std::mt19937& rng) {
    std::tm base{};
    base.tm_year = 2027 - 1900;
    base.tm_mon = 0;
    base.tm_mday = 22;
    base.tm_hour = 10;
    std::time_t at = timegm(&base);
    // A strace kill at the Nth use of one of `calls`, picked at random.
    auto killByStrace = [&rng](Plan& p, std::span<const Call> calls) {
        const Call& c = calls[std::uniform_int_distribution<size_t>(0, calls.size() - 1)(rng)];
        p.kill = Kill::Strace;
        p.call = c.name;
        p.file = c.file;
        p.nth = std::uniform_int_distribution<int>(c.least, c.most)(rng);
    };
    std::vector<Plan> plans;
    int month = base.tm_mon;
    for (int i = 0; i < sessions; ++i) {
        Plan p;
        at += std::uniform_int_distribution<int>(2 * 3600, 40 * 3600)(rng);
        std::tm tm{};
        gmtime_r(&at, &tm);
        if (tm.tm_hour >= 22 || tm.tm_hour < 1) at += 4 * 3600;
        p.start = ClockText(at);
        p.seed = std::to_string(std::uniform_int_distribution<int>(1, 999999)(rng));
        p.hands = std::uniform_int_distribution<int>(0, 3)(rng);
        gmtime_r(&at, &tm);
        const bool newMonth = tm.tm_mon != month;
        month = tm.tm_mon;
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
        if (newMonth && roll < 60) {
            // The month's first session most likely rolls it over: killed early in its file work.
            const Call early[] = {{"unlink", 1, 1, "QUILL-DR.DAT"},
                                  {"unlink", 1, 1, "QUILL-DR.DAT"},
                                  {"pwrite64", 3, 1, "QUILL-DR.CHP"},
                                  {"openat", 12},
                                  {"fcntl", 10}};
            killByStrace(p, early);
        } else if (roll < 30) {
            p.kill = Kill::Timer;
            p.delayMs = std::uniform_int_distribution<int>(50, 9000)(rng);
        } else if (roll < 55) {
            killByStrace(p, kCalls);
        }
        plans.push_back(p);
    }
    return plans;
}

// ---- The ledger --------------------------------------------------------------------------------

struct CallerLedger {
    bool busy = false;
    // The record as the last session that ended normally left it, and its month.
    std::optional<std::pair<int, std::string>> saved;
    int mustExistIn = -1;           // a month in which the record was seen: it stays for that month
    std::set<int> monthsOfSessions;  // months the files were in at the start or end of a session
};

struct Tally {
    int sessions = 0, completed = 0, timerKills = 0, straceKills = 0, straceMissed = 0;
    int killsBeforeTable = 0, markedSeen = 0, interlocksSeen = 0;
    std::set<int> monthsSeen;
    std::map<std::string, int> straceKillsByCall;
};

class KillRun {
public:
    KillRun(int nodes, int sessions, uint32_t seed)
        : nodes_(nodes), board_(kHandsPerDay), rng_(seed), plans_(MakePlans(sessions, rng_)) {
        verbose_ = EnvInt("QUILL_KILL_VERBOSE", 0) != 0;
    }

    void run() {
        std::vector<std::jthread> threads;
        for (int n = 1; n <= nodes_; ++n) threads.emplace_back([this, n] { node(n, plans_); });
        threads.clear();  // joined

        // A last round without kills, after every other session: each node starts without help,
        // and whatever a kill left half done is finished.
        // It starts the morning after the last session, far from midnight.
        std::vector<Plan> last;
        std::tm morning{};
        strptime(plans_.empty() ? "2027-01-22 10:00:00" : plans_.back().start.c_str(), "%Y-%m-%d %H:%M:%S", &morning);
        ++morning.tm_mday;
        morning.tm_hour = 10;
        const std::time_t at = timegm(&morning);
        for (int n = 0; n < nodes_; ++n) {
            Plan p;
            p.start = ClockText(at + 60 * n);
            p.seed = std::to_string(900000 + n);
            p.hands = 1;
            last.push_back(p);
        }
        next_ = 0;
        for (int n = 1; n <= nodes_; ++n) threads.emplace_back([this, n, &last] { node(n, last); });
        threads.clear();
        checkEnd();
    }

    const std::vector<std::string>& problems() const { return problems_; }
    const Tally& tally() const { return tally_; }

private:
    void problem(const std::string& what) {
        std::lock_guard lock(mutex_);
        problems_.push_back(what);
        std::fprintf(stderr, "PROBLEM: %s\n", what.c_str());
    }

    int takeCaller() {
        std::lock_guard lock(mutex_);
        std::vector<int> free;
        for (int i = 0; i < kNameCount; ++i)
            if (!ledger_[kNames[i]].busy) free.push_back(i);
        const int pick = free[std::uniform_int_distribution<size_t>(0, free.size() - 1)(rng_)];
        ledger_[kNames[pick]].busy = true;
        return pick;
    }

    // Checks a look at the files against what the caller's earlier sessions left; `when` names
    // the moment for the report.
    void checkCaller(const std::string& name, const Look& l, const std::string& when, bool beforeSession) {
        std::lock_guard lock(mutex_);
        CallerLedger& c = ledger_[name];
        if (!l.steady) return;
        tally_.monthsSeen.insert(l.month);
        if (l.marked) ++tally_.markedSeen;
        const int n = l.count(name);
        if (n > 1) problems_.push_back(when + ": " + name + " is in the player file " + std::to_string(n) + " times");
        // While a rollover is unfinished the player file is still last month's, on its way out.
        if (l.marked) return;
        if (c.mustExistIn == l.month && n == 0)
            problems_.push_back(when + ": " + name + "'s record of this month is gone");
        if (beforeSession && c.saved && c.saved->first == l.month && n == 1 && l.record(name) != c.saved->second)
            problems_.push_back(when + ": " + name + "'s record is not what the last session saved");
        if (n > 0 && !c.monthsOfSessions.count(l.month))
            problems_.push_back(when + ": " + name + " is in the file of a month none of the sessions ran in");
        for (const PlayerRow& r : l.rows)
            if (r.monthlyScore > l.allTimeScore && !Unsaved(r))
                problems_.push_back(when + ": " + r.name + " has a score above the all-time champion's");
        if (n == 1) c.mustExistIn = l.month;
    }

    void node(int number, const std::vector<Plan>& plans) {
        for (size_t i; (i = next_++) < plans.size();) {
            const int who = takeCaller();
            session(number, kNames[who], plans[i], static_cast<int>(i));
            std::lock_guard lock(mutex_);
            ledger_[kNames[who]].busy = false;
        }
    }

    void session(int node, const std::string& name, const Plan& plan, int index) {
        const GameDir& dir = board_.dir();
        const std::string tag = "session " + std::to_string(index) + " (node " + std::to_string(node) + ", " + name +
                                ", " + plan.start + ")";
        const Look before = LookAt(dir);
        checkCaller(name, before, tag + " before", true);
        {
            std::lock_guard lock(mutex_);
            if (dir.exists("QUILL-DR.TMP")) ++tally_.interlocksSeen;
        }

        NodeCallOptions options;
        options.clockName = ".faketime-node" + std::to_string(node);
        if (plan.kill == Kill::Strace) {
            options.wrapper = {"/usr/bin/strace", "-f",
                               "-qq",             "-o",
                               "/dev/null",       "-e",
                               "trace=" + plan.call, "-e",
                               "inject=" + plan.call + ":signal=KILL:when=" + std::to_string(plan.nth)};
            if (!plan.file.empty())
                for (const std::string& path : {plan.file, dir.path() + plan.file})
                    options.wrapper.insert(options.wrapper.end(), {"-P", path});
            // The leak check stops the program's threads with ptrace, which a traced program cannot.
            std::string asan = "verify_asan_link_order=0:detect_leaks=0";
            if (const char* a = std::getenv("ASAN_OPTIONS"); a && *a) asan = std::string(a) + ":" + asan;
            options.extraEnv["ASAN_OPTIONS"] = asan;
        }
        NodeCall call(board_, node, name, plan.seed, plan.start.c_str(), options);
        Caller& c = call.caller();
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, call.door().pid(), 0));

        std::jthread killer;
        if (plan.kill == Kill::Timer) {
            killer = std::jthread([pidfd, delay = plan.delayMs](std::stop_token stop) {
                std::mutex m;
                std::condition_variable_any cv;
                std::unique_lock lock(m);
                if (!cv.wait_for(lock, stop, std::chrono::milliseconds(delay), [] { return false; }))
                    if (!stop.stop_requested()) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
            });
        }

        bool atTable = PassAnyKey(c) && EnterTable(c);
        bool played = atTable;
        // The day's count of hands goes on from the caller's earlier sessions of the day.
        for (int i = 0; played && i < plan.hands && !GameFinishedShown(c); ++i) {
            const int hand = std::atoi(HandCounter(c).substr(0, 2).c_str());
            played = hand > 0 && Deal(c, hand);
        }
        const long long money = played ? Bankroll(c) : -1;
        const bool left = played && LeaveTheTable(c);
        if (!c.waitExit(30)) {
            const std::string& out = c.output();
            std::string tail;
            for (char ch : out.substr(out.size() > 400 ? out.size() - 400 : 0))
                tail += ch >= 32 && ch < 127 ? std::string(1, ch) : "\\x" + std::to_string(static_cast<uint8_t>(ch));
            problem(tag + ": the door did not end" + c.dump() + "\nlast bytes: " + tail);
            syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
            c.waitExit(10);
        }
        if (killer.joinable()) {
            killer.request_stop();
            killer.join();
        }
        close(pidfd);

        const int code = call.door().exitCode();
        const bool killed = code == kKilledExit;
        const Look after = LookAt(dir);
        {
            std::lock_guard lock(mutex_);
            ++tally_.sessions;
            if (killed) {
                if (plan.kill == Kill::Strace) {
                    ++tally_.straceKills;
                    ++tally_.straceKillsByCall[plan.call + (plan.file.empty() ? "" : " on " + plan.file)];
                } else {
                    ++tally_.timerKills;
                }
                if (!atTable) ++tally_.killsBeforeTable;
            } else {
                ++tally_.completed;
                if (plan.kill == Kill::Strace) ++tally_.straceMissed;
            }
            // The caller's record may be in the file of any month the files were in while the
            // session ran.
            std::vector<int> months;
            for (int m : {before.firstMonth, before.month, after.firstMonth, after.month})
                if (m >= 0) months.push_back(m);
            if (!months.empty())
                for (int m = *std::min_element(months.begin(), months.end());
                     m <= *std::max_element(months.begin(), months.end()); ++m)
                    ledger_[name].monthsOfSessions.insert(m);
        }
        if (verbose_)
            std::fprintf(stderr, "%s: %s exit %d%s\n", tag.c_str(),
                         plan.kill == Kill::None ? "no kill"
                         : plan.kill == Kill::Timer
                             ? ("timer " + std::to_string(plan.delayMs) + " ms").c_str()
                             : ("strace " + plan.call + " #" + std::to_string(plan.nth) + " " + plan.file).c_str(),
                         code, atTable ? "" : " (before the table)");
        if (!killed) {
            if (!left) problem(tag + ": not killed, yet it did not play through" + c.dump());
            else if (code != 0) problem(tag + ": exit code " + std::to_string(code));
        }
        checkCaller(name, after, tag + " after", false);

        // What a session that ended normally saved is the caller's record from now on, and holds
        // the money its table showed when the files stayed in one month throughout; a killed
        // session leaves the record unknown (but not gone).
        std::lock_guard lock(mutex_);
        CallerLedger& l = ledger_[name];
        l.saved.reset();
        if (killed || !left || !after.steady || after.count(name) != 1) return;
        l.saved = std::make_pair(after.month, after.record(name));
        const PlayerRow& row =
            *std::find_if(after.rows.begin(), after.rows.end(), [&](const PlayerRow& r) { return r.name == name; });
        if (before.steady && before.month == after.month && row.monthlyScore != money * 10000)
            problems_.push_back(tag + ": saved " + std::to_string(row.monthlyScore / 10000) + ", the table showed " +
                                std::to_string(money));
    }

    // After the last round: every file whole.
    void checkEnd() {
        const GameDir& dir = board_.dir();
        const Champion champ = ReadChampion(dir);
        if (!champ.whole) problems_.push_back("the champion file is not 90 bytes");
        if (champ.month < 0) problems_.push_back("the champion file names no month");
        if (champ.marked) problems_.push_back("the champion file still marks an unfinished rollover");
        const std::string players = dir.read("QUILL-DR.DAT");
        if (players.size() % 93 != 0) problems_.push_back("the player file ends in a partial record");
        std::set<std::string> names;
        for (const PlayerRow& r : DecodePlayers(players)) {
            if (!names.insert(r.name).second) problems_.push_back(r.name + " twice in the player file");
            if (std::none_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return r.name == n; }))
                problems_.push_back("a record of nobody who called: \"" + r.name + "\"");
            if (r.monthlyScore > champ.allTimeScore && !Unsaved(r))
                problems_.push_back(r.name + " above the all-time champion");
            if (r.handsLeft < 0 || r.handsLeft > kHandsPerDay)
                problems_.push_back(r.name + " has " + std::to_string(r.handsLeft) + " hands left");
        }
        const std::string ascii = dir.read("bulletins/QUILLDR.ASC"), ansi = dir.read("bulletins/QUILLDR.ANS");
        const std::string closing = std::string(79, '\xDF') + "\r\n";
        if (ascii.size() < closing.size() || ascii.compare(ascii.size() - closing.size(), closing.size(), closing) != 0)
            problems_.push_back("the ASCII bulletin is not whole");
        if (ansi.size() < 6 || ansi.compare(ansi.size() - 6, 6, "\x1b[0m\r\n") != 0)
            problems_.push_back("the ANSI bulletin is not whole");
        const std::string log = dir.read("QUILL-DR.LOG");
        if (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0)
            problems_.push_back("the activity log does not end with a whole line");
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string file = e.path().filename().string();
            if (file.ends_with(".tmp") || file.ends_with(".TMP.tmp"))
                problems_.push_back("left behind: " + e.path().string());
        }
    }

    int nodes_;
    Board board_;
    std::mt19937 rng_;
    std::vector<Plan> plans_;
    bool verbose_ = false;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::map<std::string, CallerLedger> ledger_;
    std::vector<std::string> problems_;
    Tally tally_;
};

TEST(ProgramKill, DoorsKilledAtRandomLoseNoSavedRecordAndLeaveEveryFileWhole) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/strace")) << "strace is needed (scripts/deps.sh test installs it)";
    const int sessions = EnvInt("KILL_SESSIONS", 16);
    const int nodes = EnvInt("KILL_NODES", 4);
    // The short run of every `make test` follows one plan; a run asked for by its size a new one.
    const int fresh = static_cast<int>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000);
    const uint32_t seed = static_cast<uint32_t>(EnvInt("KILL_SEED", std::getenv("KILL_SESSIONS") ? fresh : 20270122));
    std::fprintf(stderr, "kill test: %d sessions on %d nodes, KILL_SEED=%u\n", sessions, nodes, seed);

    KillRun run(nodes, sessions, seed);
    run.run();
    const Tally& t = run.tally();
    std::string calls;
    for (const auto& [call, n] : t.straceKillsByCall) calls += ", " + call + ": " + std::to_string(n);
    std::fprintf(stderr,
                 "kill test: %d sessions, %d ended normally, %d killed after a time and %d by strace (%s),"
                 " %d strace plans not reached, %d kills before the table; %zu months; %d looks at an"
                 " unfinished rollover; %d interlock files found; %zu problems (KILL_SEED=%u)\n",
                 t.sessions, t.completed, t.timerKills, t.straceKills, calls.empty() ? "none" : calls.c_str() + 2,
                 t.straceMissed, t.killsBeforeTable, t.monthsSeen.size(), t.markedSeen, t.interlocksSeen,
                 run.problems().size(), seed);
    EXPECT_EQ(t.sessions, sessions + nodes);
    EXPECT_GT(t.timerKills + t.straceKills, 0) << "nothing was killed";
    for (const std::string& p : run.problems()) ADD_FAILURE() << p;
}

}  // namespace
}  // namespace quill::e2e
