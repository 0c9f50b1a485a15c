// Whole-program test harness: runs the real quill-dr on a pseudo-terminal in a fresh copy of the
// game directory and reads the sysop's console through libvterm, a real terminal emulator.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct termios;

namespace quill::e2e {

// The 14 lines of QUILL-DR.CFG, in order.
struct ConfigLines {
    std::string commPort = "1";
    std::string multiNode = "N";
    std::string bbsName = "Veldmark BBS";
    std::string sysopName = "Rolan Vess";
    std::string dropFileName = "DOOR.SYS";
    std::string dropFileDir = "./";
    std::string keepLog = "LOG";
    std::string asciiBulletin = "BULL99.ASC";
    std::string ansiBulletin = "BULL99.ANS";
    std::string bbsSoftware = "PCBoard";
    std::string comment = "This door dedicated by Rolan Vess";
    std::string handsPerDay = "40";
    std::string extraDaysPerDay = "2";
    std::string playAheadStartDay = "31";

    std::string text() const;  // 14 lines, each ended by CR LF
};

// A fresh temporary game directory holding the built game's files; removed at the end.
class GameDir {
public:
    struct EmptyFolder {};
    explicit GameDir(const ConfigLines& cfg = ConfigLines{});
    explicit GameDir(EmptyFolder);  // nothing in it: the test puts the game there itself
    ~GameDir();
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    const std::string& path() const { return path_; }  // ends with "/"
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes) const;  // makes missing folders
    std::string read(const std::string& name) const;  // "" when missing
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// One 93-byte record of the player file, decoded here on its own terms.
struct PlayerRow {
    std::string name;  // 30 bytes, trailing blanks removed
    int64_t monthlyScore = 0;  // money x 10,000
    int16_t daysPlayed = 0, wins = 0, handsLost = 0, handsFolded = 0;
    int16_t handsLeft = 0, handsPlayed = 0, extraDaysToday = 0;
    std::string lastPlayed;  // 10 bytes
    std::string dayMarks;    // 31 bytes
};
std::vector<PlayerRow> ReadPlayerFile(const GameDir& dir, const std::string& name = "QUILL-DR.DAT");
// The whole records of a player file's bytes (a partial one at the end is left out).
std::vector<PlayerRow> DecodePlayers(const std::string& bytes);

// The activity log split into its lines (CR LF); `crlf` is false if any line end is not CR LF.
struct LogLines {
    std::vector<std::string> lines;
    bool crlf = true;
};
LogLines ReadLog(const GameDir& dir);

// The activity log holds exactly one entry, CR LF ended: the rule of 58 "=", `in`, and an OUT line
// that starts with `outStart` (at least "OUT: ") and ends, after the HH:MM, with " " + `reason`.
void ExpectOneLogEntry(const GameDir& dir, const std::string& in, const std::string& outStart,
                       const std::string& reason);

struct DoorOptions {
    std::string binary;  // empty: the built quill-dr
    std::vector<std::string> args{"LOCAL"};
    // Where the door starts: a folder inside the game directory ("sub/"), or the game directory itself.
    std::string folder;
    std::string seed = "20260305";
    // libfaketime: empty = real clock. Otherwise the time the door's clock starts at and runs from,
    // as "YYYY-MM-DD HH:MM:SS"; SetClock() jumps it later.
    std::string startTime;
    bool noColor = false;
    // Set in the door's environment, over the harness's own settings of the same names.
    std::map<std::string, std::string> extraEnv;
    // The clock file's name in the game directory (libfaketime sessions): doors that share one
    // share their clock.
    std::string clockName = ".faketime";
    // A program the door is started under (strace, say), with its arguments: the child is then
    // that program, and the door its child.
    std::vector<std::string> wrapper;
    // Descriptors the door inherits, as a BBS hands over a caller's socket: {descriptor here,
    // number in the door}.
    std::vector<std::pair<int, int>> inheritFds;
    // A terminal (a pseudo-terminal's slave side) that becomes the door's standard input and
    // output and its controlling terminal, as BBS software runs a door with its caller on standard
    // I/O. The door then has no sysop terminal: what it writes to standard error is what the
    // Door object reads and shows. -1: the sysop's terminal as usual.
    int stdioTerminal = -1;
    // The sysop's terminal: its size, and whether it is the door's controlling terminal (one that
    // is not sends no SIGHUP when it goes away).
    int rows = 25, cols = 80;
    bool controllingTerminal = true;
    // What the terminal showed before the door started (the shell's lines), as bytes it was sent.
    std::string shellScreen;
};

// Settings the terminal was sent that no cell shows.
struct TerminalProps {
    bool cursorVisible = true;
    bool altScreen = false;
};

// One cell of the screen: the CP437 byte shown and its PC colours (0-15).
struct Cell {
    uint8_t ch = ' ';
    int fg = 7;
    int bg = 0;
};

// A terminal read through libvterm, 25 x 80 unless asked, with its alternate screen. The sysop's
// console arrives as UTF-8; a caller's terminal program gets code page 437 bytes, which are shown as
// a PC shows them (the faces and suits of bytes 1 to 6 included); only the control bytes an ANSI
// terminal acts on stay codes.
class Screen {
public:
    enum class Encoding { Utf8, Cp437 };
    explicit Screen(Encoding encoding, int rows = 25, int cols = 80);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void write(std::string_view bytes);
    // Where the terminal's answers to queries (cursor reports) go.
    void onAnswer(std::function<void(std::string_view)> answer) { answer_ = std::move(answer); }

    Cell cell(int row, int col) const;  // rows and columns from 1
    std::string text(int row, int col, int length) const;  // CP437 bytes, blanks for empty cells
    std::pair<int, int> cursor() const;  // row, column from 1
    const TerminalProps& props() const { return props_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    void resize(int rows, int cols);

private:
    static void Output(const char* s, size_t len, void* user);

    Encoding encoding_;
    int rows_, cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    TerminalProps props_;
    std::function<void(std::string_view)> answer_;
};

// A terminal on the other end of the door: keys out, the door's bytes in, the screen they make,
// and the waits every test needs.
class Terminal {
public:
    virtual ~Terminal() = default;

    // Keys as the terminal sends them.
    virtual void send(std::string_view bytes) = 0;
    // Reads what the door sent for up to `ms` milliseconds (returns early once something arrived).
    virtual void pump(int ms) = 0;
    // The door has ended; waitExit waits for that at most `seconds`.
    virtual bool exited() const = 0;
    bool waitExit(double seconds = 30);

    // Reads until the door has sent nothing for `quietMs` (at most `maxSeconds`).
    void settle(int quietMs = 120, double maxSeconds = 5);
    // Waits until `pred` holds on a settled screen, at most `seconds`. False on time-out or when the door ended first.
    bool waitFor(const std::function<bool()>& pred, double seconds = 30);
    bool waitForText(std::string_view text, double seconds = 30);  // anywhere on the screen
    bool waitForTextAt(int row, int col, std::string_view text, double seconds = 30);
    // Sends `keys` again every `interval` seconds until `pred` holds; false after `seconds`.
    bool pressUntil(std::string_view keys, const std::function<bool()>& pred, double seconds = 40,
                    double interval = 1.5);
    // Sends the keys one at a time, in turn, one every `interval` seconds, until `pred` holds. The
    // door drops type-ahead whenever it starts to wait for a key, so keys go one by one.
    bool cycleUntil(const std::vector<std::string>& keys, const std::function<bool()>& pred, double seconds = 60,
                    double interval = 1.0);

    // The screen (rows and columns from 1).
    Cell cell(int row, int col) const { return screen_.cell(row, col); }
    std::string text(int row, int col, int length) const { return screen_.text(row, col, length); }
    std::string row(int r) const { return text(r, 1, 80); }
    bool contains(std::string_view t) const;
    std::pair<int, int> cursor() const { return screen_.cursor(); }
    bool cursorVisible() const { return screen_.props().cursorVisible; }
    bool altScreen() const { return screen_.props().altScreen; }  // the terminal shows its alternate screen
    std::string dump() const;  // the whole screen, for failure messages
    int rows() const { return screen_.rows(); }
    int cols() const { return screen_.cols(); }

    // Every byte the door has sent to this terminal so far, as it arrived.
    const std::string& output() const { return output_; }

protected:
    explicit Terminal(Screen::Encoding encoding, int rows = 25, int cols = 80) : screen_(encoding, rows, cols) {}
    // Bytes as they arrived, and the part of them that is for the screen.
    void received(std::string_view raw, std::string_view shown);

    Screen screen_;

private:
    std::string output_;
};

// The sysop's terminal: the door runs as a child on a pseudo-terminal (25 x 80 unless asked).
class Door : public Terminal {
public:
    Door(const GameDir& dir, const DoorOptions& options = DoorOptions{});
    ~Door() override;
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    void send(std::string_view bytes) override;
    void F1() { send("\x1bOP"); }
    void F2() { send("\x1bOQ"); }
    void F7() { send("\x1b[18~"); }
    void F10() { send("\x1b[21~"); }
    void AltK() { send("\x1bk"); }

    void pump(int ms) override;
    // The descriptor pump() reads: the sysop's terminal, or the door's standard error; -1 once hung up.
    int pollFd() const { return master_; }

    // The sysop resizes the terminal (the door gets SIGWINCH when it is its controlling terminal).
    void resize(int rows, int cols);
    // The terminal goes away: its master side is closed. Nothing more is read from the door.
    void hangUp();
    // The terminal's modes as the door left them (its line discipline's settings).
    bool terminalModes(struct termios& out) const;

    // The child: exit status once it has ended.
    bool exited() const override { return exited_; }
    int exitCode() const;  // exit code, or 128 + signal
    pid_t pid() const { return pid_; }

    // Moves the door's clock (libfaketime sessions only) to "YYYY-MM-DD HH:MM:SS"; it runs on from there.
    void SetClock(const std::string& when);

private:
    void reap(bool block);

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string clockFile_;
};

// Absolute path of the built door and game directory.
std::string DoorBinary();
std::string BuiltGameDir();

}  // namespace quill::e2e
