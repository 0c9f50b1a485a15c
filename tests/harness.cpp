/*
 * Starts the door in a temporary copy of the built game folder and drives it as a sysop's terminal
 * would: keys go in through a pseudo-terminal, and output goes through libvterm into a grid that
 * tests read by 1-based row and column, in PC colour numbers. GameDir creates and removes the
 * folder and writes its config, and the helpers decode the 93-byte player records and the CRLF
 * log. Door forks and execs the binary with a fixed environment, and can fake the clock through
 * libfaketime and a timestamp file. Every wait in Terminal loops over pump, which reads the door's
 * output and hands it to received, which keeps the raw bytes and feeds the screen model; waitExit
 * collects the exit status, and the destructor kills any door still running.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/cp437.h"

namespace fs = std::filesystem;

namespace quill::e2e {

namespace {

// Preloaded into the door only when a start time is given.
constexpr const char* kFakeTimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Seconds on the steady clock, used for every deadline. Only the child gets the preloaded fake
// clock, so the harness's waits follow real time.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian signed 16-bit value: bytes 0x34 0x12 give 0x1234, and 0xFF 0xFF gives -1.
int16_t Le16(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Built in an unsigned value so that the top byte can be shifted in without signed overflow; the
// cast back gives negative scores their sign.
int64_t Le64(const std::string& b, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return static_cast<int64_t>(v);
}

// Removes only trailing spaces, which is how the 30-byte name field is padded.
std::string StripRight(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// ANSI colour index to PC colour number.
int AnsiToPc(int idx) {
    // ANSI colour order to PC colour order: ANSI 1 gives PC 4, and bright ANSI 9 gives 4 + 8 = 12.
    // A negative or out-of-range index falls back to 7.
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (idx < 0) return 7;
    if (idx < 8) return map[idx];
    if (idx < 16) return map[idx - 8] + 8;
    return 7;
}

// Writes everything, resuming after partial writes and EINTR; any other error gives -1.
int OutputCallbackWrite(int fd, const char* s, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, s, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        s += n;
        len -= static_cast<size_t>(n);
    }
    return 0;
}

// Records only cursor visibility and the alternate-screen switch; returning 1 tells libvterm that
// the property was taken.
int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* props = static_cast<TerminalProps*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) props->cursorVisible = val->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) props->altScreen = val->boolean != 0;
    return 1;
}

}  // namespace

// QUILL_E2E_DOOR runs the tests against another build of the door.
std::string DoorBinary() {
    // A non-empty value overrides the binary path compiled into the tests.
    const char* other = std::getenv("QUILL_E2E_DOOR");
    return (other && *other) ? other : QUILL_DR_BINARY;
}
std::string BuiltGameDir() { return QUILL_GAME_DIR; }

std::string ConfigLines::text() const {
    // Line order is the file format, so a field's place in this list is its line number:
    // handsPerDay is the twelfth of the fourteen lines. Each line ends in CRLF.
    const std::string* lines[] = {&commPort,     &multiNode,     &bbsName,       &sysopName,     &dropFileName,
                                  &dropFileDir,  &keepLog,       &asciiBulletin, &ansiBulletin,  &bbsSoftware,
                                  &comment,      &handsPerDay,   &extraDaysPerDay, &playAheadStartDay};
    std::string out;
    for (const std::string* l : lines) out += *l + "\r\n";
    return out;
}

// ---- GameDir ------------------------------------------------------------------------------

GameDir::GameDir(const ConfigLines& cfg) : GameDir(EmptyFolder{}) {
    // Only regular files are copied; subfolders of the built game folder are not.
    for (const auto& entry : fs::directory_iterator(BuiltGameDir())) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), path_ + entry.path().filename().string());
    }
    // Written after the copy, so it replaces any config file that came along with the game files.
    WriteFile(path_ + "QUILL-DR.CFG", cfg.text());
}

GameDir::GameDir(EmptyFolder) {
    // mkdtemp fills in the XXXXXX in place, so it needs a writable, NUL-terminated buffer rather
    // than the string's own storage.
    std::string templ = (fs::temp_directory_path() / "quill-e2e-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    // The trailing slash lets file names be appended directly to path_.
    path_ = std::string(buf.data()) + "/";
}

GameDir::~GameDir() {
    std::error_code ec;
    // Setting QUILL_E2E_KEEP leaves the folder for inspection. Removal errors go to ec, so the
    // destructor never throws.
    if (std::getenv("QUILL_E2E_KEEP") == nullptr) fs::remove_all(path_, ec);
}

void GameDir::write(const std::string& name, const std::string& bytes) const {
    // Creates any parent folders, so a name such as "sub/file" works.
    fs::create_directories(fs::path(path_ + name).parent_path());
    WriteFile(path_ + name, bytes);
}

std::string GameDir::read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    // A missing file reads as an empty string, which decodes to no player rows and no log lines.
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool GameDir::exists(const std::string& name) const { return fs::exists(path_ + name); }

std::vector<PlayerRow> ReadPlayerFile(const GameDir& dir, const std::string& name) {
    return DecodePlayers(dir.read(name));
}

std::vector<PlayerRow> DecodePlayers(const std::string& b) {
    std::vector<PlayerRow> rows;
    // Each record is 93 bytes: a 30-byte name, an 8-byte score, seven 16-bit counters (14 bytes),
    // a 10-byte date and 31 day marks. A trailing partial record is dropped. Record 11 starts at
    // 10 * 93 = 930.
    for (size_t at = 0; at + 93 <= b.size(); at += 93) {
        PlayerRow r;
        r.name = StripRight(b.substr(at, 30));
        r.monthlyScore = Le64(b, at + 30);
        r.daysPlayed = Le16(b, at + 38);
        r.wins = Le16(b, at + 40);
        r.handsLost = Le16(b, at + 42);
        r.handsFolded = Le16(b, at + 44);
        r.handsLeft = Le16(b, at + 46);
        r.handsPlayed = Le16(b, at + 48);
        r.extraDaysToday = Le16(b, at + 50);
        r.lastPlayed = b.substr(at + 52, 10);
        r.dayMarks = b.substr(at + 62, 31);
        rows.push_back(r);
    }
    return rows;
}

void ExpectOneLogEntry(const GameDir& dir, const std::string& in, const std::string& outStart,
                       const std::string& reason) {
    // Expects exactly one session in the log: a line of 58 '=' characters, the line written on
    // entry, and the line written on exit.
    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u) << dir.read("QUILL-DR.LOG");
    EXPECT_TRUE(log.crlf);
    EXPECT_EQ(log.lines[0], std::string(58, '='));
    EXPECT_EQ(log.lines[1], in);
    ASSERT_GE(log.lines[2].size(), 10u);
    EXPECT_EQ(log.lines[2].substr(0, outStart.size()), outStart);
    // The first 10 characters of the exit line are checked only as far as outStart reaches; the
    // rest must be a space and the reason.
    EXPECT_EQ(log.lines[2].substr(10), " " + reason);
}

LogLines ReadLog(const GameDir& dir) {
    const std::string b = dir.read("QUILL-DR.LOG");
    LogLines out;
    size_t start = 0;
    // Splits at LF and strips a CR just before it. A line without that CR, or a last line without
    // an LF, clears crlf.
    while (start < b.size()) {
        size_t lf = b.find('\n', start);
        if (lf == std::string::npos) {
            out.lines.push_back(b.substr(start));
            out.crlf = false;
            break;
        }
        // Testing lf == start first keeps an empty line at the start of the text from reading b[lf
        // - 1] before the buffer.
        if (lf == start || b[lf - 1] != '\r') {
            out.crlf = false;
            out.lines.push_back(b.substr(start, lf - start));
        } else {
            out.lines.push_back(b.substr(start, lf - 1 - start));
        }
        start = lf + 1;
    }
    return out;
}

// ---- Screen -------------------------------------------------------------------------------

Screen::Screen(Encoding encoding, int rows, int cols) : encoding_(encoding), rows_(rows), cols_(cols) {
    // The grid takes UTF-8; the Cp437 encoding is translated in write before it reaches libvterm.
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // One static callback table serves every Screen. It is filled with the same pointer each time,
    // and each screen passes its own props_ as the user data.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = SetTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks, &props_);
    // With the alternate screen enabled, a program that switches to it and back leaves the main
    // screen as it was, and the switch is recorded in props_.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    // Replies libvterm generates, such as answers to terminal queries, go through Screen::Output.
    vterm_output_set_callback(vt_, &Screen::Output, this);
}

Screen::~Screen() {
    if (vt_) vterm_free(vt_);
}

// Replies are dropped until onAnswer sets answer_; Door sets it to write them back to the door.
void Screen::Output(const char* s, size_t len, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->answer_) self->answer_(std::string_view(s, len));
}

namespace {

// Control bytes an ANSI terminal acts on; every other byte of a caller's stream is a glyph.
bool TerminalControl(uint8_t b) {
    switch (b) {
        case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1B:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Utf8 passes straight through. Cp437 keeps printable ASCII and the listed controls as they are
// and maps every other byte, 0x7F and 0x80 and up included, to its Unicode glyph.
void Screen::write(std::string_view bytes) {
    if (encoding_ == Encoding::Utf8) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        return;
    }
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        // For example, 0x41 and 0x1B pass unchanged, while 0x01 is not in TerminalControl and is
        // shown as a glyph.
        if (b < 0x80 && (b >= 0x20 ? b != 0x7F : TerminalControl(b))) {
            utf8 += ch;
        } else {
            AppendUtf8(utf8, Cp437ToUnicode(b));
        }
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
}

// Takes 1-based positions; a position off the grid returns a default Cell. An empty cell reads as
// a space, and a character with no CP437 byte reads as '?'.
Cell Screen::cell(int row, int col) const {
    Cell c;
    VTermScreenCell vc;
    VTermPos pos{row - 1, col - 1};
    if (row < 1 || row > rows_ || col < 1 || col > cols_ || !vterm_screen_get_cell(screen_, pos, &vc)) return c;
    uint32_t ch = vc.chars[0];
    if (ch == 0) {
        c.ch = ' ';
    } else {
        int b = UnicodeToCp437(ch);
        c.ch = b < 0 ? '?' : static_cast<uint8_t>(b);
    }
    const VTermColor& fg = vc.fg;
    const VTermColor& bg = vc.bg;
    // Only default and indexed colours are converted; any other colour leaves the Cell's own
    // default.
    if (VTERM_COLOR_IS_DEFAULT_FG(&fg)) {
        c.fg = 7;
    } else if (VTERM_COLOR_IS_INDEXED(&fg)) {
        c.fg = AnsiToPc(fg.indexed.idx);
    }
    // Bold lifts a dark foreground to its bright form: bold ANSI red gives 4 + 8 = 12.
    if (vc.attrs.bold && c.fg < 8) c.fg += 8;
    if (VTERM_COLOR_IS_DEFAULT_BG(&bg)) {
        c.bg = 0;
    } else if (VTERM_COLOR_IS_INDEXED(&bg)) {
        c.bg = AnsiToPc(bg.indexed.idx);
    }
    // Reverse video swaps the colours after they are mapped, so tests see the colours as they
    // appear on screen.
    if (vc.attrs.reverse) std::swap(c.fg, c.bg);
    return c;
}

// Cells past the right edge read as the default Cell's character.
std::string Screen::text(int row, int col, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) out.push_back(static_cast<char>(cell(row, col + i).ch));
    return out;
}

std::pair<int, int> Screen::cursor() const {
    VTermPos pos;
    // libvterm counts from 0; the result is shifted to the 1-based positions that cell uses.
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
}

void Screen::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
}

// ---- Terminal -----------------------------------------------------------------------------

void Terminal::received(std::string_view raw, std::string_view shown) {
    // The raw bytes are kept in full, so text that has scrolled off the grid can still be found in
    // output(); shown is what the grid model gets.
    output_.append(raw);
    screen_.write(shown);
}

// Returns once no new output has arrived for quietMs, the door has exited, or maxSeconds have
// passed.
void Terminal::settle(int quietMs, double maxSeconds) {
    const double end = Now() + maxSeconds;
    double quietSince = Now();
    size_t seen = output_.size();
    while (!exited() && Now() < end && (Now() - quietSince) * 1000 < quietMs) {
        pump(10);
        if (output_.size() != seen) {
            seen = output_.size();
            quietSince = Now();
        }
    }
}

bool Terminal::waitFor(const std::function<bool()>& pred, double seconds) {
    double deadline = Now() + seconds;
    for (;;) {
        // The door paints a screen top to bottom and it may reach us in pieces: a condition
        // counts once the rest of that picture has arrived too.
        if (pred()) {
            settle();
            if (pred()) return true;
        }
        // After an exit, one pump(0) takes any output still buffered, then the condition is
        // checked a last time.
        if (exited()) {
            pump(0);
            return pred();
        }
        double left = deadline - Now();
        if (left <= 0) return false;
        // Polls for at most 100 ms at a time; the +1 keeps a wait of under a millisecond from
        // becoming a zero-length poll.
        pump(static_cast<int>(std::min(left, 0.1) * 1000) + 1);
    }
}

bool Terminal::waitForText(std::string_view t, double seconds) {
    return waitFor([&] { return contains(t); }, seconds);
}

bool Terminal::waitForTextAt(int row, int col, std::string_view t, double seconds) {
    return waitFor([&] { return text(row, col, static_cast<int>(t.size())) == t; }, seconds);
}

// Sends the keys again each time interval passes without pred holding; after the deadline or an
// exit it returns a last check of pred.
bool Terminal::pressUntil(std::string_view keys, const std::function<bool()>& pred, double seconds,
                          double interval) {
    double deadline = Now() + seconds;
    while (Now() < deadline && !exited()) {
        if (pred()) return true;
        send(keys);
        if (waitFor(pred, std::min(interval, std::max(0.0, deadline - Now())))) return true;
    }
    return pred();
}

bool Terminal::cycleUntil(const std::vector<std::string>& keys, const std::function<bool()>& pred, double seconds,
                          double interval) {
    double deadline = Now() + seconds;
    size_t next = 0;
    // With an empty key list the loop never runs, and only pred is checked.
    while (Now() < deadline && !exited() && !keys.empty()) {
        if (pred()) return true;
        send(keys[next]);
        next = (next + 1) % keys.size();
        if (waitFor(pred, std::min(interval, std::max(0.0, deadline - Now())))) return true;
    }
    return pred();
}

// Searches row by row, so text that wraps onto the next row is not found.
bool Terminal::contains(std::string_view t) const {
    for (int r = 1; r <= rows(); ++r) {
        if (text(r, 1, cols()).find(t) != std::string::npos) return true;
    }
    return false;
}

std::string Terminal::dump() const {
    // Frames the grid and labels each row with its two-digit number, translated to UTF-8 so that
    // box and card glyphs read correctly in failure output.
    std::string out = "\n+" + std::string(static_cast<size_t>(cols()), '-') + "+\n";
    for (int r = 1; r <= rows(); ++r) {
        char label[16];
        std::snprintf(label, sizeof label, "%2d", r);
        out += label;
        out += Cp437ToUtf8(text(r, 1, cols()));
        out += "|\n";
    }
    return out;
}

bool Terminal::waitExit(double seconds) {
    double deadline = Now() + seconds;
    while (!exited()) {
        double left = deadline - Now();
        if (left <= 0) return false;
        pump(static_cast<int>(std::min(left, 0.1) * 1000) + 1);
    }
    // Reads whatever the door wrote before it ended.
    pump(0);
    return true;
}

// ---- Door ---------------------------------------------------------------------------------

namespace {

// In the child between fork and exec: the inherited descriptors land on their numbers, even when
// one's number is another's source.
bool PlaceInheritedFds(const std::vector<std::pair<int, int>>& fds) {
    // Every source is first copied to a descriptor numbered 200 or above, so a later dup2 cannot
    // overwrite a source that is also a target. Example: for {3→4, 4→3}, 3 and 4 become 200 and
    // 201, and then 200→4 and 201→3.
    std::vector<int> moved;
    for (const auto& [from, to] : fds) {
        int high = fcntl(from, F_DUPFD, 200);
        if (high < 0) return false;
        moved.push_back(high);
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (dup2(moved[i], fds[i].second) < 0) return false;
        close(moved[i]);
    }
    return true;
}

}  // namespace

Door::Door(const GameDir& dir, const DoorOptions& options)
    : Terminal(Screen::Encoding::Utf8, options.rows, options.cols) {
    // Shows what the terminal held before the door started, as a shell screen the door will draw
    // over.
    screen_.write(options.shellScreen);

    std::vector<std::string> env;
    // The environment is built from scratch; from the harness's own environment only the sanitizer
    // options are carried over.
    env.push_back("PATH=/usr/bin:/bin");
    env.push_back("HOME=/tmp");
    env.push_back("TERM=xterm");
    env.push_back("TZ=UTC");
    env.push_back("LANG=C.UTF-8");
    env.push_back("QUILL_DR_SEED=" + options.seed);
    // Turns off ASan's check on library order, which would otherwise stop the door when
    // libfaketime is preloaded ahead of the ASan runtime.
    std::string asan = "verify_asan_link_order=0";
    if (const char* a = std::getenv("ASAN_OPTIONS"); a && *a) asan = std::string(a) + ":" + asan;
    env.push_back("ASAN_OPTIONS=" + asan);
    if (const char* u = std::getenv("UBSAN_OPTIONS"); u && *u) env.push_back(std::string("UBSAN_OPTIONS=") + u);
    if (options.noColor) env.push_back("NO_COLOR=1");
    if (!options.startTime.empty()) {
        clockFile_ = dir.path() + options.clockName;
        // Doors already running in this directory read the file at every look at the clock: it is
        // replaced whole, never seen empty or half written.
        static std::atomic<int> written{0};
        const std::string tmp = clockFile_ + "." + std::to_string(::getpid()) + "-" + std::to_string(++written) + ".new";
        // The "@" form starts the faked clock at this moment and lets it run on from there.
        // FAKETIME_NO_CACHE makes every clock read look at the file again, which SetClock relies
        // on.
        WriteFile(tmp, "@" + options.startTime + "\n");
        std::rename(tmp.c_str(), clockFile_.c_str());
        env.push_back(std::string("LD_PRELOAD=") + kFakeTimeLib);
        env.push_back("FAKETIME_TIMESTAMP_FILE=" + clockFile_);
        env.push_back("FAKETIME_NO_CACHE=1");
        env.push_back("DONT_FAKE_MONOTONIC=1");
    }
    // An extra variable replaces any entry with the same name, including the fixed ones above.
    for (const auto& [k, v] : options.extraEnv) {
        std::erase_if(env, [&k](const std::string& e) { return e.compare(0, k.size() + 1, k + "=") == 0; });
        env.push_back(k + "=" + v);
    }

    // Any wrapper comes before the binary, so cargv[0] is the wrapper's first word. execve does no
    // PATH search, so it must be a path.
    std::vector<std::string> argv = options.wrapper;
    argv.push_back(options.binary.empty() ? DoorBinary() : options.binary);
    argv.insert(argv.end(), options.args.begin(), options.args.end());

    // Everything the child needs is prepared before the fork.
    std::vector<char*> cargv, cenv;
    // The pointers point into argv and env, which stay alive in both processes after the fork.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    std::string cwd = dir.path() + options.folder;
    const std::vector<std::pair<int, int>> inherit = options.inheritFds;

    // In this mode master_ is the read end of the standard error pipe, so pump collects only the
    // door's standard error.
    if (options.stdioTerminal >= 0) {
        // The caller's terminal on standard input and output; standard error to a pipe.
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const int tty = options.stdioTerminal;
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // setsid followed by TIOCSCTTY makes the given terminal the controlling terminal of
            // the child's new session. Exit code 125 marks a failed setup, 126 a failed chdir and
            // 127 a failed exec, and all three can be told apart through exitCode.
            if (setsid() < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
            if (dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(err[1], 2) < 0) _exit(125);
            if (!PlaceInheritedFds(inherit)) _exit(125);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            execve(cargv[0], cargv.data(), cenv.data());
            _exit(127);
        }
        // With the parent's write end closed, the read end gets end-of-file once the door's copies
        // are closed.
        close(err[1]);
        master_ = err[0];
    } else {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(options.rows);
        ws.ws_col = static_cast<unsigned short>(options.cols);
        if (options.controllingTerminal) {
            // forkpty gives the child a new session with the pseudo-terminal as its controlling
            // terminal and as its standard input, output and error.
            pid_ = forkpty(&master_, nullptr, nullptr, &ws);
            if (pid_ < 0) throw std::runtime_error("forkpty failed");
        } else {
            // A session of its own without a controlling terminal: the pseudo-terminal is only its
            // standard input, output and error, as a terminal the door was handed would be.
            int slave = -1;
            if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
            pid_ = fork();
            if (pid_ < 0) throw std::runtime_error("fork failed");
            if (pid_ == 0) {
                if (setsid() < 0) _exit(125);
                if (dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(125);
                if (slave > 2) close(slave);
                close(master_);
            } else {
                close(slave);
            }
        }
        // Both pseudo-terminal paths share this child tail.
        if (pid_ == 0) {
            if (!PlaceInheritedFds(inherit)) _exit(125);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            execve(cargv[0], cargv.data(), cenv.data());
            _exit(127);
        }
        // Close-on-exec keeps children started later, such as other Doors, from inheriting this
        // master.
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        screen_.onAnswer([this](std::string_view a) {
            if (master_ >= 0) OutputCallbackWrite(master_, a.data(), a.size());
        });
    }
    // Non-blocking, so the read loop in pump ends with EAGAIN instead of blocking, and send sees
    // EAGAIN when the door is not reading.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Door::~Door() {
    // Kills and waits for a door still running, so no zombie is left and the folder can be removed
    // afterwards.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
}

// Keeps writing for up to 10 seconds. When the write would block, it reads output so the door can
// move on; any other error ends the send with the bytes not sent dropped.
void Door::send(std::string_view bytes) {
    size_t done = 0;
    double deadline = Now() + 10;
    while (done < bytes.size() && Now() < deadline) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pump(20);  // let the door drain its input while we read its output
        } else {
            return;  // the door has gone
        }
    }
}

// The raw wait status is kept for exitCode to decode.
void Door::reap(bool block) {
    if (exited_ || pid_ <= 0) return;
    int st = 0;
    pid_t r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    if (r == pid_) {
        exited_ = true;
        status_ = st;
    }
}

void Door::pump(int ms) {
    // After hangUp, poll just sleeps for ms and the door is still reaped.
    if (master_ < 0) {  // hung up: only the door's end is left to see
        poll(nullptr, 0, ms);
        reap(false);
        return;
    }
    struct pollfd p {master_, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r > 0) {
        char buf[8192];
        // Reads until nothing is left. Linux reports EIO on a pseudo-terminal master once every
        // slave descriptor is closed, and the pipe reports end-of-file the same way.
        for (;;) {
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                received(std::string_view(buf, static_cast<size_t>(n)), std::string_view(buf, static_cast<size_t>(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (n < 0 && errno == EIO)) {
                // Every slave descriptor is closed: the door has ended (or is ending).
                reap(true);
            }
            break;
        }
    }
    reap(false);
}

// A door killed by a signal gives 128 plus the signal number, so SIGKILL gives 137; a door still
// running gives -1.
int Door::exitCode() const {
    if (!exited_) return -1;
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

// Resizes the screen model and the pseudo-terminal together, so the door and the grid agree on the
// size.
void Door::resize(int rows, int cols) {
    screen_.resize(rows, cols);
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

// Closing the master is what the door sees as the caller hanging up; pump then only watches for
// the exit.
void Door::hangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

bool Door::terminalModes(struct termios& out) const { return master_ >= 0 && tcgetattr(master_, &out) == 0; }

// Unlike the constructor, this uses one fixed temporary name beside the clock file. The running
// door sees the new time at its next look at the clock.
void Door::SetClock(const std::string& when) {
    if (clockFile_.empty()) throw std::logic_error("SetClock needs a session started with a start time");
    // Written to a new file and renamed, so the door never reads half a time.
    std::string tmp = clockFile_ + ".new";
    WriteFile(tmp, "@" + when + "\n");
    std::rename(tmp.c_str(), clockFile_.c_str());
}

}  // namespace quill::e2e
