// Every value of the running session, in parts. main() makes exactly one; an operation takes the
// whole session when it works across parts, or only the parts it touches. There is no other
// mutable state in the door.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/cards.h"
#include "common/command_line.h"
#include "common/currency.h"
#include "common/door_config.h"
#include "common/records.h"
#include <functional>

namespace quill {

class Console;
class ConsoleView;
class InputPolicy;
class Keyboard;
class Line;
struct LineRequest;
class Clock;
class File;
class FileSystem;
class Random;
struct SessionState;
class MonitorServer;

// The name every game file is formed from (base name + extension, in the game directory).
inline constexpr const char* kGameBaseFileName = "QUILL-DR";

// The machine under the session: the local screen and keyboard, the caller's line, the clock,
// the files and the random numbers.
struct PlatformPart {
    Console& console;             // the local 80x25 screen
    ConsoleView* view = nullptr;  // paints `console` on the sysop's terminal; null when nobody watches
    // The node's console offered on its monitor socket (null when it offers none): the monitors
    // attached are painted like the sysop's view and their keys read as the local keyboard's.
    std::shared_ptr<MonitorServer> monitor;
    Keyboard& keyboard;           // the local keyboard
    Line* line;                   // the caller's line (the one handed in until one is opened)
    // Opens the caller's line at start-up (null: no line on standard input/output); main hands in
    // the real one, tests a fake.
    std::function<std::unique_ptr<Line>(const LineRequest&)> lineFactory;
    std::shared_ptr<Line> openedLine;  // the line opened at start-up, owned by the session
    std::string lineInput;        // bytes received from the caller and not read yet
    std::string lineUtf8Partial;  // the start of a UTF-8 character whose other bytes are still to come
    Clock& clock;
    FileSystem& files;
    Random& random;
};

// What the layers above hand down.
struct SessionHooks {
    // The session end's save for the reasons that keep records: the caller's record and the
    // bulletins (the game hands it in).
    std::function<void(SessionState&)> saveRecords;
    // The setup program and the player data editor, which start-up runs for SETUP (or a missing
    // configuration file) and EDIT; both end the program (main hands them in).
    std::function<void(SessionState&)> runSetup;
    std::function<void(SessionState&)> runEditor;
    // What key reads watch while they wait (the door's session policy); null: keys only.
    InputPolicy* inputPolicy = nullptr;
};

// The game's identity, its configuration and what start-up learnt of the caller and the line.
struct DoorPart {
    std::string gameName = "Quillon Draw";
    std::string baseFileName = kGameBaseFileName;
    std::string version = QUILL_VERSION;  // the build takes it from the project's version
    std::string copyright = "(C) 2026 The Quillon Draw Developers";
    std::string gameDir;      // prefix of every game file name ("" = current directory)
    CommandLine commandLine;  // read once by main

    DoorConfig config;
    std::string dropFilePath;
    std::string portText;
    std::string irqText;
    int16_t handsPerDay = 99;
    int16_t extraDaysPerDay = 0;
    int16_t playAheadStartDay = 31;

    std::string callerName;
    bool localMode = false;
    bool ripCaller = false;
    std::string baudText;
    std::string dropFileSpeed;  // the drop file's speed, kept when it says the caller is local
    std::string nodeText;
    int16_t useFossil = 0;
    bool splitOpening = false;
    bool useAlias = false;
    bool multiNode = false;
    bool portOpen = false;
    bool desqviewPresent = false;
    int16_t startupStage = 0;
    int16_t doorPhase = 0;
    std::string logInText;
    // The caller's line as the drop file names it (DOOR32.SYS): line 1's comm type (0 local or
    // standard input/output, 1 serial, 2 telnet socket) and line 2's handle; -1 when not given.
    int16_t door32CommType = -1;
    int32_t door32Handle = -1;

    // Path of a game file: gameDir + baseFileName + extension (".CFG", ".DAT", ...).
    std::string GameFile(const std::string& extension) const { return gameDir + baseFileName + extension; }
};

// How the session ends, and the failure being reported.
struct EndingPart {
    int16_t exitReason = 0;
    bool sessionEnding = false;  // EndSession is running: a lost carrier only stops the sending
    int16_t shareRetryCount = 0;
    bool errorReported = false;
    std::string failurePath;  // the file, folder or device of the failure being reported
    int exitStatus = 0;       // the program's exit status: non-zero after a failure
    std::string failureNote;  // one line on the failure, for standard error once the terminal is back
    std::string farewell;     // lines for standard output once the terminal is back (the setup's note)
};

// The caller's time.
struct TimePart {
    int32_t secondsLeft = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    int32_t adjMinutes = 0;
    int16_t minutesLeft = 0;
    int16_t lastShownMinutes = 0;
    bool warningPending = false;
    bool keyboardIndicator = false;
    // used row, used column, left row, left column, foreground, background
    std::array<int16_t, 6> tableClock{0, 0, 0, 0, 15, 0};
};

// What the caller's screen can show and its state, and the last input.
struct ScreenPart {
    int16_t displayMode = 0;   // 0 no ANSI, 1 ANSI colour, 2 ANSI monochrome
    int16_t localMonitor = 1;  // 1 colour sysop display, 2 monochrome
    std::string localErase;    // cursor-left, blank, cursor-left on the local screen
    std::string remoteErase;   // 8, 32, 8 for the caller
    int16_t currentForeground = 7;
    int16_t currentBackground = 0;
    bool pollAfterOutput = false;
    std::string lastInput;
    int32_t lastActivity = 0;
    std::string abortKeys;
    bool endAfterMessage = false;
    bool inChat = false;  // the sysop's chat is open (what a monitor's list shows)
};

// The poker table: the bet, the deck and the hand.
struct TablePart {
    bool atTable = false;
    bool enteredAfterPlaying = false;
    int16_t betLevel = 1;
    int16_t betSize = 1;
    int16_t betColumn = 11;
    Currency bet = Currency::fromWhole(1);
    bool redrawOnly = false;
    bool templateShown = false;
    Deck deck;
    Hand hand;
    int16_t handScore = 0;
    int16_t handRank = 0;
};

// The caller's record, the month's champion and the days the caller may play.
struct PlayerPart {
    PlayerRecord record;
    int32_t recordNumber = 0;  // from 1; 0 until the caller's record is found
    bool mayPlayToday = false;
    int16_t missedDayCount = 0;
    int16_t aheadDayCount = 0;
    int16_t todayDay = 0;
    int16_t playDay = 0;
    ChampionRecord champion;
    // The month of the player file that holds the caller's record (year * 12 + month - 1, as the
    // champion file's monthDate names it), set by the month maintenance; -1 until then. The
    // record is written only while the champion file still names this month.
    int32_t recordMonth = -1;
    // The lock file open with this caller's byte locked (several nodes only): no other node may
    // play the same caller while this session lasts. Closed, and so let go, when the session ends.
    std::shared_ptr<File> callerLock;
    int64_t callerLockOffset = -1;
};

struct SessionState {
    SessionState(Console& con, Keyboard& kb, Line& ln, Clock& clk, FileSystem& fs, Random& rnd)
        : platform{con, nullptr, {}, kb, &ln, {}, {}, {}, {}, clk, fs, rnd} {}

    PlatformPart platform;
    SessionHooks hooks;
    DoorPart door;
    EndingPart ending;
    TimePart time;
    ScreenPart screen;
    TablePart table;
    PlayerPart player;

    std::string GameFile(const std::string& extension) const { return door.GameFile(extension); }
};

}  // namespace quill
