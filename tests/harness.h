// Whole-program test harness: runs the real quill-dr on a pseudo-terminal in a fresh copy of the
// game directory and reads the sysop's console through libvterm, a real terminal emulator.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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
    explicit GameDir(const ConfigLines& cfg = ConfigLines{});
    ~GameDir();
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    const std::string& path() const { return path_; }  // ends with "/"
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes) const;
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
std::vector<PlayerRow> ReadPlayerFile(const GameDir& dir);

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
    std::string seed = "20260305";
    // libfaketime: empty = real clock. Otherwise the time the door's clock starts at and runs from,
    // as "YYYY-MM-DD HH:MM:SS"; SetClock() jumps it later.
    std::string startTime;
    bool noColor = false;
    std::map<std::string, std::string> extraEnv;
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

// The sysop's terminal: the door runs as a child on a pseudo-terminal (25 x 80 unless asked).
class Door {
public:
    Door(const GameDir& dir, const DoorOptions& options = DoorOptions{});
    ~Door();
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    // Keys as the sysop's terminal sends them.
    void send(std::string_view bytes);
    void F1() { send("\x1bOP"); }
    void F2() { send("\x1bOQ"); }
    void F7() { send("\x1b[18~"); }
    void F10() { send("\x1b[21~"); }
    void AltK() { send("\x1bk"); }

    // Reads what the door sent for up to `ms` milliseconds (returns early once something arrived).
    void pump(int ms);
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

    // The screen as the sysop sees it (rows and columns from 1).
    Cell cell(int row, int col) const;
    std::string text(int row, int col, int length) const;  // CP437 bytes, blanks for empty cells
    std::string row(int r) const { return text(r, 1, 80); }
    bool contains(std::string_view t) const;
    std::pair<int, int> cursor() const;  // row, column from 1
    bool cursorVisible() const { return props_.cursorVisible; }
    bool altScreen() const { return props_.altScreen; }  // the terminal shows its alternate screen
    std::string dump() const;            // the whole screen, for failure messages
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // The sysop resizes the terminal (the door gets SIGWINCH when it is its controlling terminal).
    void resize(int rows, int cols);
    // The terminal goes away: its master side is closed. Nothing more is read from the door.
    void hangUp();
    // The terminal's modes as the door left them (its line discipline's settings).
    bool terminalModes(struct termios& out) const;

    // The child: exit status once it has ended.
    bool waitExit(double seconds = 30);
    bool exited() const { return exited_; }
    int exitCode() const;  // exit code, or 128 + signal
    pid_t pid() const { return pid_; }

    // Every byte the door has sent so far, and how many.
    const std::string& output() const { return output_; }

    // Moves the door's clock (libfaketime sessions only) to "YYYY-MM-DD HH:MM:SS"; it runs on from there.
    void SetClock(const std::string& when);

private:
    void feed(const char* data, size_t n);
    void reap(bool block);

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_ = 25, cols_ = 80;
    TerminalProps props_;
    std::string output_;
    std::string clockFile_;
};

// Absolute path of the built door and game directory.
std::string DoorBinary();
std::string BuiltGameDir();

}  // namespace quill::e2e
