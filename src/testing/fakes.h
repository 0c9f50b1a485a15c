// Stand-ins for the platform in unit tests: a scripted keyboard and line, a clock that jumps
// instead of waiting, a scripted random source, and a session in a temporary game directory.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/session_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/random.h"

namespace quill::testing {

class FakeClock;

// Local keys, each available from a moment of the fake clock on (at once by default).
class FakeKeyboard : public Keyboard {
public:
    explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}
    void type(const std::string& chars);                    // one key per byte
    void press(unsigned char scanCode);                     // a two-byte key: 0, scan
    void pressAt(double absoluteSeconds, std::string key);  // key available from that moment on
    std::string readKey() override;
    int pollFd() const override { return -1; }
    bool hungUp() const override { return hungUp_; }
    void hangUp() { hungUp_ = true; }  // the sysop's terminal goes away
    double nextKeyTime() const;  // -1 when nothing is scheduled
    size_t pending() const { return keys_.size(); }

private:
    FakeClock& clock_;
    std::deque<std::pair<double, std::string>> keys_;
    bool hungUp_ = false;
};

// The caller's line: records what is sent; bytes from the caller arrive on schedule.
class FakeLine : public Line {
public:
    explicit FakeLine(FakeClock& clock) : clock_(clock) {}
    void receive(const std::string& bytes);  // available at once
    void receiveAt(double absoluteSeconds, const std::string& bytes);
    void dropCarrierAt(double absoluteSeconds) { dropAt_ = absoluteSeconds; }
    void dropCarrier() { carrierLost_ = true; }

    int pollFd() const override { return -1; }
    void send(std::string_view bytes) override;
    // One waiting byte at a time, so a test can see which bytes the door left unread.
    std::string receive() override;
    bool hungUp() override;
    void close() override { closed_ = true; }

    bool byteReady();  // a byte from the caller waits (the door has not taken it)
    uint8_t readByte();
    double nextByteTime() const;

    std::string sent;  // every byte sent to the caller
    bool opened = false;
    bool closed_ = false;

private:
    FakeClock& clock_;
    std::deque<std::pair<double, uint8_t>> in_;
    bool carrierLost_ = false;
    double dropAt_ = -1;
};

// A line factory for tests: hands the session's FakeLine over (marking it opened), or null for a
// line on standard input/output when `stdioAnswers` is false. Records every request.
struct FakeLineFactory {
    FakeLine* line = nullptr;
    bool stdioAnswers = true;
    std::vector<LineRequest> requests;
    std::unique_ptr<Line> operator()(const LineRequest& r);
};

// Time stands still until the door waits; a wait jumps straight to its end or to the next
// scripted key. Absolute seconds count from midnight of the start date.
class FakeClock : public Clock {
public:
    FakeClock() = default;
    void set(int year, int month, int day, double secondsOfDay);
    void advance(double seconds) { abs_ += seconds; }
    double absolute() const { return abs_; }
    double timeOfDay() override;
    Date date() override;
    void waitForInput(double seconds, const std::vector<int>& fds) override;

    FakeKeyboard* keyboard = nullptr;
    FakeLine* line = nullptr;
    double waited = 0;            // total seconds spent in waits
    int waitCalls = 0;            // how often the door waited
    double runawayLimit = 86400;  // waits beyond this throw: a test that would hang fails instead

private:
    Date start_{2026, 3, 5};
    double abs_ = 12 * 3600.0;
};

// Plays back a fixed list of numbers in [0, 1), over and over.
class ScriptedRandom : public Random {
public:
    explicit ScriptedRandom(std::vector<double> values = {0.5}) : values_(std::move(values)) {}
    void seed(uint64_t s) override { seeded = s; }
    double next() override;
    uint64_t seeded = 0;
    size_t draws = 0;

private:
    std::vector<double> values_;
};

// A fake clock that lets another node's lock go (resets *held) after a number of waits.
class ReleasingClock : public FakeClock {
public:
    std::unique_ptr<File>* held = nullptr;
    int releaseAfter = 0;
    int waits = 0;
    void waitForInput(double seconds, const std::vector<int>& fds) override {
        FakeClock::waitForInput(seconds, fds);
        if (++waits == releaseAfter && held) held->reset();
    }
};

// An environment variable set (or unset, for a null value) for the length of one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
};

// A unique temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }  // ends with "/"
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// One session on fake platform objects, its game directory a fresh temporary folder.
struct TestSession {
    // Platform objects a test brings in place of the session's own (each null: the session's own).
    struct Platform {
        FakeClock* clock = nullptr;   // a clock of the test's, derived from FakeClock
        FileSystem* files = nullptr;  // a MemoryFileSystem, a FaultyFileSystem, another node's view
        Random* random = nullptr;     // a real generator, for benchmarks
    };
    TestSession() : TestSession(Platform{}) {}
    explicit TestSession(const Platform& platform);
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

private:
    FakeClock ownClock_;
    PosixFileSystem disk_;

public:
    Console console;
    FakeClock& clock;
    FakeKeyboard keyboard{clock};
    FakeLine line{clock};
    FakeLineFactory lineFactory;  // what start-up opens: `line`
    FileSystem& files;            // the real files of `dir` unless the test brought its own
    ScriptedRandom random;
    TempDir dir;
    SessionState s;

    // A remote session with an open line (carrier watched) in colour.
    void makeRemote();
    // Play has begun now with an hour left: door phase 2, the time limit set, the caller active.
    void startPlay();
    // Copies a file of the built game directory (QUILL-DR.SLB ...) into this game directory.
    void installGameFile(const std::string& gameDir, const std::string& name);
    // The text on one console row (columns 1..80, trailing blanks kept).
    std::string row(int r) const;
    // Every cell of the game's rows 1 to 23, row by row.
    std::vector<Console::Cell> screen() const;
    // What message `number` alone draws on a cleared grey-on-black screen (as a fatal message).
    std::vector<Console::Cell> messageAlone(int number);
    // Runs `body` and returns the program's exit code; fails the test when it returns instead.
    int runToExit(const std::function<void()>& body);
};

}  // namespace quill::testing
