// The door's speed and thrift: hands scored per second, CPU used while idle at a prompt, key
// latency, instructions for a whole scripted day, bytes sent to a caller per deal and per table,
// and the player file's operations for months of 1,000 to 100,000 players.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/session_state.h"
#include "game/deck.h"
#include "game/hand_evaluation.h"
#include "game/poker_table.h"
#include "game/score_card.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/random.h"
#include "records/bulletins.h"
#include "records/month_maintenance.h"
#include "records/player_file.h"
#include "testing/fakes.h"
#include "../tests/door_flow.h"
#include "../tests/harness.h"

namespace {

using namespace quill;
using quill::testing::FakeClock;
using quill::testing::FakeLine;
using quill::testing::TestSession;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- (a) hands scored per second ------------------------------------------------------------

// The unit tests' session on fake platform objects, with the game's real generator.
struct ScoringSession {
    Xoshiro256 random;
    TestSession t{{.random = &random}};
    SessionState& s = t.s;
    ScoringSession() { random.seed(20260305); }
};

void BM_DealScoreAndName(benchmark::State& state) {
    ScoringSession b;
    int64_t hands = 0;
    try {
        for (auto _ : state) {
            BuildAndShuffleDeck(b.s);
            TakeHand(b.s.table);
            int16_t score = ScoreHand(b.s.table);
            std::string name = NameHand(b.s, score);
            benchmark::DoNotOptimize(name);
            ++hands;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["hands_per_s"] = benchmark::Counter(static_cast<double>(hands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DealScoreAndName);

void BM_ScoreHandOnly(benchmark::State& state) {
    ScoringSession b;
    try {
        BuildAndShuffleDeck(b.s);
        TakeHand(b.s.table);
        for (auto _ : state) benchmark::DoNotOptimize(ScoreHand(b.s.table));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreHandOnly);

// ---- measurements printed after the benchmarks ----------------------------------------------

void Report(const char* what, const std::string& value, const char* goal, int verdict) {
    const char* v = verdict > 0 ? "MET" : verdict == 0 ? "MISSED" : "NOT MEASURED";
    std::printf("%-44s %-30s goal %-14s %s\n", what, value.c_str(), goal, v);
    std::fflush(stdout);
}

std::string Fixed(double v, int decimals, const char* unit) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f %s", decimals, v, unit);
    return buf;
}

// A local door at its start-up prompt.
bool StartAtPrompt(e2e::Door& d) { return d.waitForTextAt(23, 26, e2e::kAnyKeyLine, 30); }

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    // Fields after the name start at 3 (state); utime and stime are fields 14 and 15.
    unsigned long long utime = 0, stime = 0;
    for (int f = 3; f <= 15 && rest >> field; ++f) {
        if (f == 14) utime = std::stoull(field);
        if (f == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// (b) CPU the door uses while it waits at a prompt.
void MeasureIdleCpu() {
    double seconds = 60;
    if (const char* s = std::getenv("QUILL_BENCH_IDLE_SECONDS")) seconds = std::max(1.0, std::atof(s));
    e2e::GameDir dir;
    e2e::Door d(dir);
    if (!StartAtPrompt(d)) {
        Report("CPU while idle at a prompt", "door did not reach its prompt", "< 0.05 s/60 s", -1);
        return;
    }
    const double before = CpuSeconds(d.pid());
    const double end = Now() + seconds;
    while (Now() < end && !d.exited()) d.pump(static_cast<int>(std::min(1.0, end - Now()) * 1000) + 1);
    const double used = CpuSeconds(d.pid()) - before;
    if (d.exited() || before < 0) {
        Report("CPU while idle at a prompt", "door ended while idle", "< 0.05 s/60 s", -1);
        return;
    }
    char label[64];
    std::snprintf(label, sizeof label, "CPU while idle at a prompt (%.0f s)", seconds);
    Report(label, Fixed(used * 60.0 / seconds, 3, "s per 60 s"), "< 0.05 s", used * 60.0 / seconds < 0.05 ? 1 : 0);
}

// (c) Time from a key written to the pty to the door's first answer byte.
void MeasureKeyLatency() {
    e2e::GameDir dir;
    e2e::Door d(dir);
    if (!StartAtPrompt(d)) {
        Report("Key latency (F2/F1 to status update)", "door did not reach its prompt", "< 5 ms", -1);
        return;
    }
    d.pump(300);
    std::vector<double> samples;
    for (int i = 0; i < 21 && !d.exited(); ++i) {
        const size_t before = d.output().size();
        const double t0 = Now();
        // Down first and then back up: a minute more than the start-up limit is refused, and a
        // refused F1 changes nothing on the sysop's screen.
        if (i <= 10)
            d.F2();
        else
            d.F1();
        while (d.output().size() == before && Now() - t0 < 5 && !d.exited()) d.pump(50);
        if (d.output().size() == before) break;
        samples.push_back((Now() - t0) * 1000);
        d.pump(100);  // let the rest of the answer arrive before the next key
    }
    if (samples.size() < 5) {
        Report("Key latency (F2/F1 to status update)", "no answer to the keys", "< 5 ms", -1);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    char label[64];
    std::snprintf(label, sizeof label, "Key latency, median of %zu", samples.size());
    Report(label, Fixed(median, 2, "ms"), "< 5 ms", median < 5 ? 1 : 0);
}

// (d) Instructions of a whole scripted local session of a 40-hand day under callgrind.
void MeasureSessionInstructions() {
    const char* what = "Instructions, local 40-hand day (callgrind)";
    const char* valgrind = "/usr/bin/valgrind";
    if (access(valgrind, X_OK) != 0) {
        Report(what, "valgrind is not installed: skipped", "(reported)", -1);
        return;
    }
    e2e::ConfigLines cfg;
    cfg.handsPerDay = "40";
    cfg.extraDaysPerDay = "0";
    e2e::GameDir dir(cfg);
    const std::string out = dir.file("callgrind.out");
    e2e::DoorOptions o;
    o.binary = valgrind;
    o.args = {"-q", "--tool=callgrind", "--callgrind-out-file=" + out, e2e::DoorBinary(), "LOCAL"};
    o.startTime.clear();
    e2e::Door d(dir, o);
    std::string step = "start-up prompt";
    bool ok = e2e::PassAnyKey(d);
    if (ok) step = "entering the table";
    ok = ok && e2e::EnterTable(d);
    for (int hand = 1; ok && hand <= 40; ++hand) {
        step = "hand " + std::to_string(hand);
        ok = e2e::Deal(d, hand);
    }
    if (ok) step = "end of the day";
    ok = ok && e2e::GameFinishedShown(d) && e2e::AnswerNoUntilExit(d);
    if (!ok) {
        std::fprintf(stderr, "callgrind session stopped at %s:%s", step.c_str(), d.dump().c_str());
        Report(what, "session stopped at " + step, "(reported)", -1);
        return;
    }
    std::ifstream in(out);
    std::string line;
    unsigned long long total = 0;
    while (std::getline(in, line)) {
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            total = std::stoull(line.substr(line.find(':') + 1));
    }
    if (total == 0) {
        Report(what, "no callgrind totals", "(reported)", -1);
        return;
    }
    Report(what, std::to_string(total) + " Ir", "(reported)", 1);
}

// (a) as a plain figure: deal, score and name for one second.
void MeasureHandsPerSecond() {
    ScoringSession b;
    try {
        int64_t hands = 0;
        const double start = Now();
        double elapsed = 0;
        while (elapsed < 1.0) {
            for (int i = 0; i < 1000; ++i) {
                BuildAndShuffleDeck(b.s);
                TakeHand(b.s.table);
                std::string name = NameHand(b.s, ScoreHand(b.s.table));
                benchmark::DoNotOptimize(name);
            }
            hands += 1000;
            elapsed = Now() - start;
        }
        Report("Hands dealt, scored and named per second", Fixed(static_cast<double>(hands) / elapsed, 0, "hands/s"),
               "(reported)", 1);
    } catch (const std::exception& e) {
        Report("Hands dealt, scored and named per second", e.what(), "(reported)", -1);
    }
}

// (e) Bytes a remote caller receives: the table screen, then one deal.
struct StopRun {};

// A clock that notes how much had been sent each time the door starts to wait for a key, and
// stops the door once the deal has been answered.
class MarkingClock : public FakeClock {
public:
    void waitForInput(double seconds, const std::vector<int>& fds) override {
        if (sent && (marks.empty() || marks.back() != sent->size())) marks.push_back(sent->size());
        if (marks.size() >= stopAfter) throw StopRun{};
        FakeClock::waitForInput(seconds, fds);
    }
    const std::string* sent = nullptr;
    std::vector<size_t> marks;
    size_t stopAfter = 2;
};

struct RemoteTable {
    MarkingClock clock;
    Xoshiro256 random;
    TestSession t{{.clock = &clock, .random = &random}};
    SessionState& s = t.s;
    FakeLine& line = t.line;

    RemoteTable() {
        clock.sent = &line.sent;
        clock.set(2026, 3, 5, 12 * 3600.0);
        random.seed(20260305);
        for (const char* f : {"QUILL-DR.SLB", "QUILL-DR.HPS"}) t.installGameFile(QUILL_GAME_DIR, f);
        t.makeRemote();
        s.door.callerName = "JOHN SMITH";
        s.door.config.keepLog = "NOLOG";
        s.door.config.asciiBulletinPath = t.dir.file("BULL.ASC");
        s.door.config.ansiBulletinPath = t.dir.file("BULL.ANS");
        s.door.doorPhase = 2;
        s.time.tableClock = {11, 15, 12, 15, 15, 0};
        s.time.startTime = 12 * 3600;
        s.time.secondsLeft = 99 * 60 - 5;
        s.time.endTime = s.time.startTime + s.time.secondsLeft;
        s.time.minutesLeft = 98;
        s.door.handsPerDay = 40;
        s.player.todayDay = 5;
        s.player.playDay = 5;
        s.player.record.name = "JOHN SMITH" + std::string(20, ' ');
        s.player.record.monthlyScore = Currency::fromWhole(500);
        s.player.record.daysPlayed = 1;
        s.player.record.handsLeft = 40;
        s.player.record.lastPlayed = "03-05-2026";
        s.player.record.dayMarks = "OOOOX" + std::string(26, 'O');
        s.player.mayPlayToday = true;
    }
};

void MeasureCallerBytes() {
    RemoteTable t;
    t.line.receiveAt(t.clock.absolute() + 5, " ");  // the caller deals five seconds in
    std::string failure;
    try {
        PlayTable(t.s);
    } catch (const StopRun&) {
    } catch (const ProgramExit&) {
        failure = "the table ended the program";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty() || t.clock.marks.size() < 2) {
        if (failure.empty()) failure = "the table did not wait for the deal";
        Report("Bytes to the caller, table screen", failure, "< 4000 bytes", -1);
        Report("Bytes to the caller, one deal", failure, "< 1500 bytes", -1);
        return;
    }
    const size_t table = t.clock.marks[0];
    const size_t deal = t.clock.marks[1] - t.clock.marks[0];
    Report("Bytes to the caller, table screen", std::to_string(table) + " bytes", "< 4000 bytes", table < 4000 ? 1 : 0);
    Report("Bytes to the caller, one deal", std::to_string(deal) + " bytes", "< 1500 bytes", deal < 1500 ? 1 : 0);
}

// ---- (f) the player file at scale --------------------------------------------------------------

// A multi-node session in a game directory of its own on 22 March 2026, the month's maintenance
// done, whose player file holds `players` callers with scores spread over 0 to 99,999.
struct RecordsSession {
    TestSession t;
    SessionState& s = t.s;
    std::string playerFile = t.dir.file("QUILL-DR.DAT");
    int players;

    explicit RecordsSession(int count) : players(count) {
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");  // the ordinals of the days played
        t.clock.set(2026, 3, 22, 15 * 3600.0);
        s.door.multiNode = true;
        s.door.handsPerDay = 40;
        s.door.config.asciiBulletinPath = t.dir.file("BULL.ASC");
        s.door.config.ansiBulletinPath = t.dir.file("BULL.ANS");
        RunMonthMaintenance(s);
        std::string bytes;
        bytes.reserve(static_cast<size_t>(count) * PlayerRecord::kSize);
        uint32_t x = 20260322;
        for (int i = 1; i <= count; ++i) {
            x = x * 1103515245u + 12345u;
            PlayerRecord r;
            r.name = PadText("PLAYER " + std::to_string(i), 30);
            r.monthlyScore = Currency::fromWhole((x >> 8) % 100000);
            r.daysPlayed = static_cast<int16_t>(1 + (x >> 4) % 22);
            r.lastPlayed = "03-" + std::to_string(10 + (x >> 12) % 12) + "-2026";
            const auto b = r.encode();
            bytes.append(b.begin(), b.end());
        }
        t.dir.write("QUILL-DR.DAT", bytes);
        t.startPlay();
    }
    // A caller who is not in the file yet: the whole file is searched, then the record added.
    void findOrCreate() {
        s.door.callerName = "A CALLER NEW THIS MONTH";
        FindOrCreatePlayer(s);
    }
    // Puts the file back as it was before a new caller was added.
    void forgetNewCaller() {
        if (::truncate(playerFile.c_str(), static_cast<off_t>(players) * 93) != 0) throw std::runtime_error("truncate");
        s.player.recordNumber = 0;
    }
    // The score card up to its first page: the sysop leaves it at the first pause, a second later
    // (keys typed ahead of a prompt are dropped). The fake clock jumps that second and is set back.
    void scoreCardFirstPage() {
        t.clock.set(2026, 3, 22, 15 * 3600.0);
        t.clock.waited = 0;
        t.keyboard.pressAt(t.clock.absolute() + 1, "A");
        ShowScoreCard(s, false);
    }
    void bulletins() { WriteBulletins(s); }
};

void BM_FindOrCreateNewCaller(benchmark::State& state) {
    RecordsSession r(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        r.findOrCreate();
        state.PauseTiming();
        r.forgetNewCaller();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FindOrCreateNewCaller)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScoreCardFirstPage(benchmark::State& state) {
    RecordsSession r(static_cast<int>(state.range(0)));
    for (auto _ : state) r.scoreCardFirstPage();
}
BENCHMARK(BM_ScoreCardFirstPage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BothBulletins(benchmark::State& state) {
    RecordsSession r(static_cast<int>(state.range(0)));
    for (auto _ : state) r.bulletins();
}
BENCHMARK(BM_BothBulletins)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The median of `runs` timings of `op`, in milliseconds; `reset` runs untimed after each.
double MedianMs(int runs, const std::function<void()>& op, const std::function<void()>& reset = {}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double t0 = Now();
        op();
        ms.push_back((Now() - t0) * 1000);
        if (reset) reset();
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// (f) as plain figures against their goals, for a month of 100,000 players.
void MeasureRecordsAtScale() {
    try {
        RecordsSession r(100000);
        // Each operation once, to see that it does what is timed.
        r.findOrCreate();
        const bool added = r.s.player.recordNumber == 100001;
        r.forgetNewCaller();
        r.scoreCardFirstPage();
        const bool page = r.t.row(10).substr(1, 4) == " 1. " && r.t.row(19).substr(1, 4) == "10. ";
        r.bulletins();
        const bool written = r.t.dir.read("BULL.ASC").find("  10. PLAYER ") != std::string::npos;
        if (!added || !page || !written) {
            Report("Player file at 100,000 players", "an operation did not do its work", "(see goals)", -1);
            return;
        }
        const double find = MedianMs(9, [&] { r.findOrCreate(); }, [&] { r.forgetNewCaller(); });
        const double card = MedianMs(9, [&] { r.scoreCardFirstPage(); });
        const double bulletins = MedianMs(9, [&] { r.bulletins(); });
        Report("Find-or-create, 100,000 players", Fixed(find, 2, "ms"), "< 20 ms", find < 20 ? 1 : 0);
        Report("Score card's first page, 100,000 players", Fixed(card, 2, "ms"), "< 50 ms", card < 50 ? 1 : 0);
        Report("Both bulletins, 100,000 players", Fixed(bulletins, 2, "ms"), "< 100 ms", bulletins < 100 ? 1 : 0);
    } catch (const std::exception& e) {
        Report("Player file at 100,000 players", e.what(), "(see goals)", -1);
    } catch (const ProgramExit&) {
        Report("Player file at 100,000 players", "the door ended the program", "(see goals)", -1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // With a filter only the benchmarks chosen are run; the measurements below take minutes.
    bool filtered = false;
    for (int i = 1; i < argc; ++i) filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (filtered) return 0;

    std::printf("\n%-44s %-30s %-19s %s\n", "Measurement", "Figure", "Goal", "Verdict");
    MeasureRecordsAtScale();
    MeasureHandsPerSecond();
    MeasureCallerBytes();
    MeasureKeyLatency();
    MeasureIdleCpu();
    MeasureSessionInstructions();
    return 0;
}
