/*
 * Implements the fake platform objects and the session that wires them together. Keys and caller
 * bytes wait in queues, each stamped with the absolute second it becomes available. Readers take
 * an item only once the shared FakeClock has reached that second. FakeClock::waitForInput jumps
 * time forward to the end of the wait or to the next stamped key or byte, whichever comes first.
 * TestSession points the clock at its keyboard and line and hands the line to the session through
 * a forwarding wrapper. Every wait adds to a running total, so a test that would wait forever
 * throws once that total passes runawayLimit.
 */
#include "testing/fakes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/errors.h"
#include "editor/player_editor.h"
#include "game/run_game.h"
#include "setup/setup_program.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/text_library.h"

namespace quill::testing {

// --- FakeKeyboard ------------------------------------------------------------------------------

void FakeKeyboard::type(const std::string& chars) {
    // Each key is stamped far in the past, so readKey hands it out at once.
    for (char c : chars) keys_.emplace_back(-1e18, std::string(1, c));
}

void FakeKeyboard::press(unsigned char scanCode) {
    // The braces build a two-character string whose first character is a real NUL, followed by the
    // scan code.
    keys_.emplace_back(-1e18, std::string{'\0', static_cast<char>(scanCode)});
}

void FakeKeyboard::pressAt(double absoluteSeconds, std::string key) {
    keys_.emplace_back(absoluteSeconds, std::move(key));
}

std::string FakeKeyboard::readKey() {
    // Only the front key is checked, so keys are handed out in the order they were queued, not in
    // time order: after pressAt(10, "a") and then type("b"), at second 5 the queue yields nothing,
    // even though "b" is due. An empty string means no key.
    if (keys_.empty() || keys_.front().first > clock_.absolute()) return {};
    std::string k = keys_.front().second;
    keys_.pop_front();
    return k;
}

// waitForInput ignores the -1 here, along with any time that is not later than now.
double FakeKeyboard::nextKeyTime() const { return keys_.empty() ? -1 : keys_.front().first; }

// --- FakeLine ----------------------------------------------------------------------------------

void FakeLine::receive(const std::string& bytes) {
    // Each byte is queued on its own, so receive() and readByte() take them one at a time.
    for (unsigned char b : bytes) in_.emplace_back(-1e18, b);
}

void FakeLine::receiveAt(double absoluteSeconds, const std::string& bytes) {
    for (unsigned char b : bytes) in_.emplace_back(absoluteSeconds, b);
}

void FakeLine::send(std::string_view bytes) {
    // Once carrier is lost, sends are dropped, so `sent` holds only what went out before the
    // hang-up.
    if (hungUp()) return;
    sent.append(bytes);
}

std::string FakeLine::receive() {
    if (!byteReady()) return {};
    return std::string(1, static_cast<char>(readByte()));
}

// Like the keyboard, this looks only at the front byte, so a later-stamped byte blocks every byte
// queued after it.
bool FakeLine::byteReady() { return !in_.empty() && in_.front().first <= clock_.absolute(); }

uint8_t FakeLine::readByte() {
    // Returns 0 when nothing is due, so callers tell a real zero byte apart by checking byteReady
    // first.
    if (!byteReady()) return 0;
    uint8_t b = in_.front().second;
    in_.pop_front();
    return b;
}

bool FakeLine::hungUp() {
    // A scheduled drop (dropAt_ of zero or more) latches carrierLost_ the first time it is checked
    // at or after that second. The flag then stays set, and -1 means no drop is scheduled.
    if (dropAt_ >= 0 && clock_.absolute() >= dropAt_) carrierLost_ = true;
    return carrierLost_;
}

namespace {
// Forwards to a line the test owns, so the session may own and destroy what the factory returns.
class BorrowedLine : public Line {
public:
    // Holds only a reference, so the test's line must outlive every wrapper. close() also reaches
    // the test's line, setting its closed_ flag.
    explicit BorrowedLine(Line& l) : l_(l) {}
    int pollFd() const override { return l_.pollFd(); }
    void send(std::string_view bytes) override { l_.send(bytes); }
    std::string receive() override { return l_.receive(); }
    bool hungUp() override { return l_.hungUp(); }
    void close() override { l_.close(); }

private:
    Line& l_;
};
}  // namespace

// Every request is recorded first, including the ones that are refused. A standard-I/O request
// with stdioAnswers false gets null and leaves `opened` untouched. Any other request marks the
// line opened and gets a fresh wrapper around the same FakeLine, so `line` must be set beforehand.
std::unique_ptr<Line> FakeLineFactory::operator()(const LineRequest& r) {
    requests.push_back(r);
    if (r.kind == LineRequest::Kind::StandardIo && !stdioAnswers) return nullptr;
    line->opened = true;
    return std::make_unique<BorrowedLine>(*line);
}

double FakeLine::nextByteTime() const { return in_.empty() ? -1 : in_.front().first; }

// --- FakeClock ---------------------------------------------------------------------------------

void FakeClock::set(int year, int month, int day, double secondsOfDay) {
    // Restarts absolute time at secondsOfDay, so day zero of absolute time is the given date.
    start_ = Date{year, month, day};
    abs_ = secondsOfDay;
}

double FakeClock::timeOfDay() {
    // Flooring keeps the result in [0, 86400) even for negative times: 90000 gives 3600, and -100
    // gives 86300.
    double d = std::floor(abs_ / 86400.0);
    return abs_ - d * 86400.0;
}

Date FakeClock::date() {
    tm t{};
    t.tm_year = start_.year - 1900;
    t.tm_mon = start_.month - 1;
    // Adds whole elapsed days to the start day and leaves overflow to timegm. For example, tm_mday
    // 31 plus one day becomes 32, which timegm rolls to day 1 of the next month.
    t.tm_mday = start_.day + static_cast<int>(std::floor(abs_ / 86400.0));
    t.tm_hour = 12;
    timegm(&t);  // normalises the day into month and year
    return Date{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

void FakeClock::waitForInput(double seconds, const std::vector<int>&) {
    // This also turns NaN into 0, because every comparison with NaN is false.
    if (!(seconds > 0)) seconds = 0;
    ++waitCalls;
    double target = abs_ + seconds;
    // The wait is cut short at the earliest key or byte stamped strictly between now and the
    // wait's end. For example, at second 100 with a 30-second wait, a key at 110 and a byte at
    // 105, the wait ends at 105. The fds argument is ignored.
    for (double next : {keyboard ? keyboard->nextKeyTime() : -1.0, line ? line->nextByteTime() : -1.0})
        if (next > abs_ && next < target) target = next;
    // A wait of zero length when nothing is scheduled still moves time a little, so that a loop
    // waiting for input cannot spin forever at one instant.
    if (target <= abs_) target = abs_ + 0.001;
    waited += target - abs_;
    abs_ = target;
    // The check runs after time has moved, against the total of all waits so far, not just this
    // one.
    if (waited > runawayLimit) throw std::runtime_error("fake clock ran away: the door waited too long");
}

// --- ScriptedRandom ----------------------------------------------------------------------------

double ScriptedRandom::next() {
    // Cycles through the list: with values {0.1, 0.9}, draws 0, 1 and 2 return 0.1, 0.9 and 0.1.
    double v = values_[draws % values_.size()];
    ++draws;
    return v;
}

// --- ScopedEnv ---------------------------------------------------------------------------------

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // setenv's third argument 1 replaces any existing value.
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

// Ends by unsetting the variable, whatever value it had before construction.
ScopedEnv::~ScopedEnv() { unsetenv(name_); }

// --- TempDir -----------------------------------------------------------------------------------

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quill-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which needs the writable buffer that
    // std::string::data() gives since C++17.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // The trailing slash lets file(name) be a plain concatenation.
    path_ = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

// --- TestSession -------------------------------------------------------------------------------

TestSession::TestSession(const Platform& platform)
    : clock(platform.clock ? *platform.clock : ownClock_),
      files(platform.files ? *platform.files : disk_),
      s(console, keyboard, line, clock, files, platform.random ? *platform.random : random) {
    // The clock needs the keyboard and line so its waits stop at their scheduled input. Members
    // are initialised in declaration order, so `clock` is bound before `keyboard` and `line` take
    // it.
    clock.keyboard = &keyboard;
    clock.line = &line;
    lineFactory.line = &line;
    // Routes through the member so its `requests` record what start-up asked for. The lambda
    // captures `this`, which is why copying a TestSession is deleted.
    s.platform.lineFactory = [this](const LineRequest& r) { return lineFactory(r); };
    // What main and RunGame hand in.
    s.hooks.saveRecords = SaveRecords;
    s.hooks.runSetup = RunSetup;
    s.hooks.runEditor = RunPlayerEditor;
    s.hooks.inputPolicy = &DoorSession();
    s.door.gameDir = dir.path();
    s.door.localMode = true;
    s.screen.displayMode = 1;
    s.door.callerName = "JOHN SMITH";
    s.door.config.bbsName = "Veldmark BBS";
    s.door.config.sysopName = "Rolan Vess";
    s.door.config.bbsSoftware = "PCBoard";
    s.door.config.keepLog = "LOG";
    s.door.baudText = "Local";
    // Rows 1 to 23 match the rows that screen() collects.
    console.setWindow(1, 23);
}

void TestSession::makeRemote() {
    s.door.localMode = false;
    s.door.portOpen = true;
    // The line is marked opened directly, so no request is recorded in lineFactory.
    line.opened = true;
    s.door.baudText = "38400";
}

void TestSession::startPlay() {
    s.door.doorPhase = 2;
    // The start time is the rounded time of day: at the default noon it is 43200, giving an
    // endTime of 46800.
    s.time.startTime = static_cast<int32_t>(std::nearbyint(clock.timeOfDay()));
    s.time.endTime = s.time.startTime + 3600;
    s.screen.lastActivity = s.time.startTime;
}

void TestSession::installGameFile(const std::string& gameDir, const std::string& name) {
    // gameDir is joined by plain concatenation, so it must end with a separator. An earlier copy
    // is overwritten.
    std::filesystem::copy_file(gameDir + name, dir.file(name), std::filesystem::copy_options::overwrite_existing);
}

std::string TestSession::row(int r) const {
    std::string out;
    for (int c = 1; c <= Console::kCols; ++c) out += static_cast<char>(console.cell(r, c).ch);
    return out;
}

std::vector<Console::Cell> TestSession::screen() const {
    std::vector<Console::Cell> cells;
    for (int r = 1; r <= 23; ++r)
        for (int c = 1; c <= Console::kCols; ++c) cells.push_back(console.cell(r, c));
    return cells;
}

std::vector<Console::Cell> TestSession::messageAlone(int number) {
    // Colour 7 on 0 is the grey-on-black start the header promises. endAfterMessage makes the
    // message end the program, and the ProgramExit this raises is caught so the screen can still
    // be captured.
    SetColour(s, 7, 0);
    console.clearWindow();
    s.screen.endAfterMessage = true;
    try {
        ShowMessage(s, number, false);
    } catch (const ProgramExit&) {
    }
    return screen();
}

int TestSession::runToExit(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    // ADD_FAILURE records the failure without stopping the test, which then sees -1.
    ADD_FAILURE() << "the door was expected to end the program but returned";
    return -1;
}

}  // namespace quill::testing
