// The door as Linux BBS software runs it: the caller on the node's pseudo-terminal, on a socket
// handed over or connected to, or on a serial cable; drop files as the BBS writes them; hang-ups;
// bad lines and bad input. Everything is read from the caller's own terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "caller.h"
#include "common/cp437.h"
#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

constexpr const char* kNoon = "2026-03-05 12:00:00";
constexpr const char* kMenuChoice = "Sit Down At The Table";
constexpr const char* kCarrierDropped = "Carrier Dropped";
constexpr int kInheritedSocket = 5;  // the descriptor number the BBS hands the socket over as
constexpr int kHandsPerDay = 40;
constexpr double kGoneWithin = 5;  // seconds: a door told the caller has gone must be gone by then

// A drop file as Linux BBS software writes it: lines ended by LF alone.
std::string LfLines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// A board with several nodes: no serial port, the caller comes from the command line or the drop file.
ConfigLines NodeConfig(const std::string& dropFileName, const std::string& commPort = "0") {
    ConfigLines cfg;
    cfg.commPort = commPort;
    cfg.multiNode = "Y";
    cfg.dropFileName = dropFileName;
    cfg.bbsSoftware = "Synchronet";
    return cfg;
}

DoorOptions BbsRun(std::vector<std::string> args) {
    DoorOptions o;
    o.args = std::move(args);
    o.startTime = kNoon;
    return o;
}

// ---- Drop files, each as the BBS software that writes it fills it in ------------------------

std::string DoorSys(const std::string& port) {
    return LfLines({port, "38400", "8", "3", "38400", "Y", "Y", "Y", "Y", "Ada Quill", "Harbor Lantern, NJ",
                    "555-0100", "555-0101", "", "30", "12", "03-04-26", "3600", "60", "GR", "24", "N", "", "1",
                    "12-31-99", "7", "Z", "0", "0", "0", "9999", "01-01-80", "/bbs/main/", "/bbs/gfiles/",
                    "Odile Marsh", "Quillfan", "00:00", "Y", "Y", "Y", "7", "0", "03-04-26", "12:00", "11:00",
                    "32767", "0", "0", "0", "", "0", "0"});
}

std::string Door32Sys(int commType, int handle) {
    return LfLines({std::to_string(commType), std::to_string(handle), "38400", "Synchronet 3.19c", "7",
                    "Basil Thorne", "thorne", "30", "60", "1", "3"});
}

std::string ChainTxt() {
    return LfLines({"7", "CORVIN", "Corvin Ashdown", "", "41", "M", "0", "03/04/26", "80", "25", "30", "0", "0",
                    "1", "1", "3600.000", "/wwiv/gfiles/", "/wwiv/data/", "050326.log", "38400", "1",
                    "Harbor Lantern BBS", "Odile Marsh", "43200", "120", "0", "0", "0", "0", "8N1", "38400", "3"});
}

std::string DorInfo() {
    return LfLines({"Harbor Lantern BBS", "ODILE", "MARSH", "COM1", "38400 BAUD,N,8,1", "0", "DELPHINE", "WREN",
                    "Harbor Lantern, NJ", "1", "30", "60", "-1"});
}

std::string CallInfo() {
    return LfLines({"ESMOND KAY", "6", "Harbor Lantern, NJ", "30", "60", "COLOR", "SECRET", "7", "43200", "12:00",
                    "03-05-26", "0", "0", "0", "0", "0", "0", "0", "0", "0", "555-0100", "03-04-26", "Y", "N", "N",
                    "Y", "0", "REMOTE", "8", "0", "N", "N"});
}

std::string SfDoors() {
    return LfLines({"7", "FENWICK LOAM", "SECRET", "FENWICK", "38400", "1", "60", "43200", "/sbbs/", "TRUE", "30",
                    "0", "0", "0", "0", "0", "0", "0", "0", "FALSE"});
}

struct DropFileCase {
    const char* label;
    const char* configured;  // configuration line 5
    const char* onDisk;      // the name the BBS gives it
    std::string body;
    const char* caller;      // the name the door must take from it
};

std::ostream& operator<<(std::ostream& out, const DropFileCase& c) { return out << c.label; }

// ---- Steps through the game, from the caller's side ----------------------------------------

bool AtMenu(const Terminal& t) { return t.contains(kMenuChoice); }

// From the start-up line to the main menu: any key, then "S" stops the title art.
bool ReachMenu(Terminal& t) {
    if (!PassAnyKey(t)) return false;
    return t.cycleUntil({"S"}, [&] { return AtMenu(t); }, 40, 1.0);
}

// The score card from the menu shows the caller's name; then back to the menu.
bool ScoreCardShows(Terminal& t, const std::string& name) {
    if (!t.pressUntil("2", [&] { return t.contains("Press any key to continue..."); }, 20, 2)) return false;
    const bool shown = t.contains(" 1. " + name);
    if (!t.pressUntil(" ", [&] { return AtMenu(t); }, 20, 2)) return false;
    return shown;
}

bool QuitPromptShown(const Terminal& t) { return t.text(23, 43, 22) == "Quit Game [Y]es / [N]o"; }

// At the table with the second hand prepared: quits, declines the score card, and waits for the end.
bool QuitAtTable(Terminal& t) {
    if (!t.pressUntil("Q", [&] { return QuitPromptShown(t); }, 20, 2)) return false;
    if (!t.pressUntil("Y", [&] { return t.contains("See the score card?"); }, 20, 2)) return false;
    t.pressUntil("N", [&] { return t.exited(); }, 30, 2);
    return t.waitExit(30);
}

// The last activity-log entry ended for `reason`.
bool LoggedOut(const GameDir& dir, const std::string& reason) {
    LogLines log = ReadLog(dir);
    return !log.lines.empty() && log.lines.back().size() >= reason.size() &&
           log.lines.back().compare(log.lines.back().size() - reason.size(), reason.size(), reason) == 0;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

// The literal runs of text-library message `number`'s source (between its codes and macros), in
// code page 437: what a screen showing the message must hold.
std::vector<std::string> MessageRuns(int number) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%03d-", number);
    std::string source;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUILL_SOURCE_DIR) + "data/messages")) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        source = text.str();
    }
    std::vector<std::string> runs;
    std::string run;
    auto end = [&] {
        if (run.size() >= 8) runs.push_back(Utf8ToCp437(run));
        run.clear();
    };
    for (size_t i = 0; i < source.size(); ++i) {
        const char ch = source[i];
        if (ch == '{' || ch == '@') {
            end();
            const size_t close = source.find(ch == '{' ? '}' : '@', i + 1);
            if (close == std::string::npos) break;
            i = close;
        } else if (ch == '\\' || ch == '\n' || ch == '\r') {
            end();
        } else {
            run += ch;
        }
    }
    end();
    return runs;
}

// Every run of the message is on the screen.
bool ShowsMessage(const Terminal& t, int number) {
    const std::vector<std::string> runs = MessageRuns(number);
    if (runs.empty()) return false;
    for (const std::string& r : runs)
        if (!t.contains(r)) return false;
    return true;
}

// What the door wrote once it had given the sysop's terminal back (cursor shown again).
std::string AfterTerminalGivenBack(const Door& door) {
    const size_t at = door.output().rfind("\x1b[?25h");
    return at == std::string::npos ? std::string() : door.output().substr(at);
}

// ---- One node of the board with the door running for one caller ------------------------------

// How the BBS hands the caller over, each with the drop file such software writes for it.
enum class Handover {
    NodeTerminal,   // FOSSIL: the node's pseudo-terminal on standard I/O (Synchronet, DOOR32.SYS type 0)
    SocketWord,     // SOCKET=5 on the command line (WWIV's socket mode, CHAIN.TXT)
    Door32Socket,   // DOOR32.SYS comm type 2 with the socket's handle (Synchronet's socket I/O)
    Connect,        // CONNECT=port: the door connects to the BBS on 127.0.0.1 (ENiGMA, DOOR.SYS)
    SerialCable,    // configuration line 1 names the serial device (a DOS-era board, DOOR.SYS)
};

// One node of the board: its game directory, the door started for one caller and that caller.
class NodeSession {
public:
    explicit NodeSession(Handover how, bool telnet = false) : how_(how) {
        const bool door32 = how == Handover::NodeTerminal || how == Handover::Door32Socket;
        const char* format = door32 ? "DOOR32.SYS" : how == Handover::SocketWord ? "CHAIN.TXT" : "DOOR.SYS";
        dir_ = std::make_unique<GameDir>(NodeConfig(format));
        std::vector<std::string> args{dir_->path() + "node3/", "NODE=3"};
        if (telnet) args.push_back("TELNET");
        DoorOptions o = BbsRun({});
        int callerEnd = -1;
        int listener = -1;
        switch (how) {
            case Handover::NodeTerminal:
                dir_->write("node3/door32.sys", Door32Sys(0, 0));
                node_ = std::make_unique<NodeTerminal>();
                portFd_ = node_->slave;
                args.push_back("FOSSIL");
                o.stdioTerminal = node_->slave;
                break;
            case Handover::SocketWord:
            case Handover::Door32Socket: {
                if (how == Handover::SocketWord) {
                    dir_->write("node3/chain.txt", ChainTxt());
                    args.push_back("SOCKET=" + std::to_string(kInheritedSocket));
                } else {
                    dir_->write("node3/door32.sys", Door32Sys(2, kInheritedSocket));
                }
                auto [bbs, caller] = TcpConnection();
                bbsEnd_ = bbs;
                callerEnd = caller;
                o.inheritFds = {{bbsEnd_, kInheritedSocket}};
                break;
            }
            case Handover::Connect: {
                dir_->write("node3/door.sys", DoorSys("COM1:"));
                auto [l, port] = TcpListener();
                listener = l;
                args.push_back("CONNECT=" + std::to_string(port));
                break;
            }
            case Handover::SerialCable: {
                dir_->write("node3/door.sys", DoorSys("COM1:"));
                cable_ = std::make_unique<SerialCable>(dir_->path());
                if (!cable_->ready()) return;
                ConfigLines cfg = NodeConfig("DOOR.SYS", cable_->a());
                dir_->write("QUILL-DR.CFG", cfg.text());
                // The BBS holds its port open while the door runs.
                portFd_ = open(cable_->a().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                callerEnd = cable_->openB();
                break;
            }
        }
        if (portFd_ >= 0) tcgetattr(portFd_, &modesBefore_);
        o.args = args;
        door_ = std::make_unique<Door>(*dir_, o);
        if (node_) callerEnd = node_->releaseMaster();
        if (listener >= 0) {
            callerEnd = AcceptCaller(listener, *door_, 10);
            close(listener);
        }
        if (callerEnd >= 0) caller_ = std::make_unique<Caller>(callerEnd, *door_, telnet);
    }
    ~NodeSession() {
        caller_.reset();
        door_.reset();
        if (bbsEnd_ >= 0) close(bbsEnd_);
        if (portFd_ >= 0 && !node_) close(portFd_);
    }
    NodeSession(const NodeSession&) = delete;
    NodeSession& operator=(const NodeSession&) = delete;

    bool started() const { return caller_ != nullptr; }
    GameDir& dir() { return *dir_; }
    Door& door() { return *door_; }
    Caller& caller() { return *caller_; }
    // The BBS's own copy of the caller's socket, which it keeps for after the door: -1 for none.
    int bbsEnd() const { return bbsEnd_; }
    // The caller's terminal or serial port as the BBS holds it: the modes it had before the door
    // and has now; false when the line is neither.
    bool lineModesKept() const {
        termios now{};
        return portFd_ >= 0 && tcgetattr(portFd_, &now) == 0 && SameModes(now, modesBefore_);
    }
    bool hasModes() const { return portFd_ >= 0; }
    // The line goes dead under the door: the caller's connection or terminal is closed, or the
    // serial cable is pulled (on a cable a caller who merely closes his end raises no signal).
    void cutLine() {
        if (cable_) cable_->cut();
        else caller_->hangUp();
    }
    const char* callerName() const {
        switch (how_) {
            case Handover::NodeTerminal:
            case Handover::Door32Socket: return "BASIL THORNE";
            case Handover::SocketWord: return "CORVIN ASHDOWN";
            case Handover::Connect:
            case Handover::SerialCable: return "ADA QUILL";
        }
        return "";
    }

private:
    Handover how_;
    std::unique_ptr<GameDir> dir_;
    std::unique_ptr<NodeTerminal> node_;
    std::unique_ptr<SerialCable> cable_;
    int portFd_ = -1;
    termios modesBefore_{};
    int bbsEnd_ = -1;
    std::unique_ptr<Door> door_;
    std::unique_ptr<Caller> caller_;
};

// ---- The caller on the node's pseudo-terminal, one drop file format after the other -------

class CallerOnNodeTerminal : public ::testing::TestWithParam<DropFileCase> {};

TEST_P(CallerOnNodeTerminal, ReachesTheMenuPlaysAndSavesWithTheTerminalGivenBack) {
    const DropFileCase& c = GetParam();
    GameDir dir(NodeConfig(c.configured));
    dir.write(std::string("node3/") + c.onDisk, c.body);

    NodeTerminal node;
    const termios before = node.modes();
    ASSERT_TRUE((before.c_lflag & ICANON) && (before.c_lflag & ECHO)) << "a new node terminal is cooked, with echo";

    DoorOptions o = BbsRun({dir.path() + "node3/", "FOSSIL", "NODE=3"});
    o.stdioTerminal = node.slave;
    Door door(dir, o);
    Caller caller(node.releaseMaster(), door);

    ASSERT_TRUE(caller.waitForTextAt(23, 26, kAnyKeyLine, 30)) << caller.dump() << door.output();
    const termios during = node.modes();
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << "the door reads the caller's keys one by one, unechoed";
    EXPECT_FALSE(during.c_oflag & OPOST);

    ASSERT_TRUE(ReachMenu(caller)) << caller.dump();
    EXPECT_TRUE(ScoreCardShows(caller, c.caller)) << caller.dump();
    ASSERT_TRUE(caller.cycleUntil({"1"}, [&] { return TableShown(caller); }, 30, 1.5)) << caller.dump();
    EXPECT_EQ(HandCounter(caller), "01 OF 40");
    ASSERT_TRUE(Deal(caller, 1)) << caller.dump();
    for (const FaceCard& card : ReadCards(caller)) EXPECT_TRUE(card.wellFormed) << caller.dump();
    const long long bankroll = Bankroll(caller);
    ASSERT_TRUE(QuitAtTable(caller)) << caller.dump();

    EXPECT_EQ(door.exitCode(), 0) << door.output();
    EXPECT_EQ(door.output(), "") << "nothing on standard error after a normal session";
    EXPECT_TRUE(SameModes(node.modes(), before)) << "the node's terminal is cooked with echo again";

    const std::vector<PlayerRow> rows = ReadPlayerFile(dir);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, c.caller);
    EXPECT_EQ(rows[0].handsLeft, kHandsPerDay - 1);  // one hand dealt; the prepared one given back
    EXPECT_EQ(rows[0].monthlyScore, bankroll * 10000);
    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u) << dir.read("QUILL-DR.LOG");
    EXPECT_EQ(log.lines[1], std::string("IN: ") + c.caller + " 12:00 03-05-2026 38400 Color");
    EXPECT_TRUE(LoggedOut(dir, "Normal Exit")) << dir.read("QUILL-DR.LOG");
}

INSTANTIATE_TEST_SUITE_P(
    DropFiles, CallerOnNodeTerminal,
    ::testing::Values(DropFileCase{"DoorSys", "DOOR.SYS", "door.sys", DoorSys("COM1:"), "ADA QUILL"},
                      // Synchronet on a telnet node writes COM0:, which FOSSIL overrides.
                      DropFileCase{"DoorSysCom0", "DOOR.SYS", "Door.Sys", DoorSys("COM0:"), "ADA QUILL"},
                      // Synchronet's standard I/O: comm type 0, no handle, the caller on the terminal.
                      DropFileCase{"Door32Sys", "DOOR32.SYS", "door32.sys", Door32Sys(0, 0), "BASIL THORNE"},
                      DropFileCase{"ChainTxt", "CHAIN.TXT", "chain.txt", ChainTxt(), "CORVIN ASHDOWN"},
                      DropFileCase{"DorInfo", "DORINFO1.DEF", "dorinfo1.def", DorInfo(), "DELPHINE WREN"},
                      DropFileCase{"CallInfo", "CALLINFO.BBS", "callinfo.bbs", CallInfo(), "ESMOND KAY"},
                      DropFileCase{"SfDoors", "SFDOORS.DAT", "sfdoors.dat", SfDoors(), "FENWICK LOAM"}),
    [](const ::testing::TestParamInfo<DropFileCase>& param) { return std::string(param.param.label); });

// ---- The caller on a socket or a serial line -------------------------------------------------

struct LineCase {
    const char* label;
    Handover how;
    bool telnet;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.label; }

// TELNET verbs and options.
constexpr uint8_t kWill = 251, kDo = 253, kDont = 254;
constexpr uint8_t kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;

const std::string kOffer = std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03", 9);  // WILL ECHO, WILL SGA, DO SGA
// What a client says unasked on connecting: it will report its window size and terminal type,
// asks the server to echo, and sends the size (80 x 25).
const std::string kClientHello = std::string("\xFF\xFB\x1F\xFF\xFB\x18\xFF\xFD\x01", 9) +
                                 std::string("\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", 9);

class CallerOnLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CallerOnLine, ReachesTheTableDealsAndLeavesTheLineToTheBbs) {
    const LineCase& c = GetParam();
    NodeSession node(c.how, c.telnet);
    ASSERT_TRUE(node.started());
    Caller& caller = node.caller();
    Door& sysop = node.door();

    ASSERT_TRUE(caller.waitForTextAt(23, 26, kAnyKeyLine, 30)) << caller.dump() << sysop.dump();
    if (c.telnet) {
        // The door opens the negotiation, before anything else it sends.
        EXPECT_EQ(caller.output().substr(0, kOffer.size()), kOffer);
        // Requests while the door waits for a key are no key: the line stays, NAWS and TTYPE are refused.
        caller.send(kClientHello);
        const std::vector<TelnetCommand>& said = caller.telnetCommands();
        auto saidOnce = [&](TelnetCommand cmd) { return std::count(said.begin(), said.end(), cmd) == 1; };
        EXPECT_TRUE(caller.waitFor([&] { return saidOnce({kDont, kNaws}) && saidOnce({kDont, kTtype}); }, 10))
            << "DONT NAWS and DONT TTYPE";
        EXPECT_TRUE(saidOnce({kWill, kEcho})) << "WILL ECHO, offered once and not repeated for the client's DO";
        EXPECT_EQ(caller.text(23, 26, 29), kAnyKeyLine) << caller.dump();
        // Enter as a TELNET client sends it: CR NUL.
        caller.send(std::string("\r\0", 2));
        ASSERT_TRUE(caller.waitFor([&] { return caller.text(23, 26, 29) != kAnyKeyLine; }, 10)) << caller.dump();
    } else {
        EXPECT_EQ(caller.output().find('\xFF'), std::string::npos) << "no TELNET on a plain connection";
        ASSERT_TRUE(PassAnyKey(caller)) << caller.dump();
    }
    // The sysop watches on the console: the caller's name on the status line.
    EXPECT_TRUE(sysop.waitFor([&] { return sysop.row(25).find(node.callerName()) != std::string::npos; }, 10))
        << sysop.dump();

    ASSERT_TRUE(caller.cycleUntil({"S"}, [&] { return AtMenu(caller); }, 40, 1.0)) << caller.dump();
    // A key followed by the end of a line (CR LF), as a client in line mode sends it.
    ASSERT_TRUE(caller.cycleUntil({c.telnet ? "1\r\n" : "1"}, [&] { return TableShown(caller); }, 30, 1.5))
        << caller.dump();
    ASSERT_TRUE(Deal(caller, 1)) << caller.dump();
    for (const FaceCard& card : ReadCards(caller)) EXPECT_TRUE(card.wellFormed) << caller.dump();
    const long long bankroll = Bankroll(caller);
    ASSERT_TRUE(QuitAtTable(caller)) << caller.dump();
    EXPECT_EQ(sysop.exitCode(), 0);

    const std::vector<PlayerRow> rows = ReadPlayerFile(node.dir());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, node.callerName());
    EXPECT_EQ(rows[0].monthlyScore, bankroll * 10000);
    EXPECT_TRUE(LoggedOut(node.dir(), "Normal Exit")) << node.dir().read("QUILL-DR.LOG");
    if (c.telnet) {
        // The whole negotiation: the offer, and one refusal per request; agreement is not answered.
        const std::vector<TelnetCommand> expected{
            {kWill, kEcho}, {kWill, kSga}, {kDo, kSga}, {kDont, kNaws}, {kDont, kTtype}};
        EXPECT_EQ(caller.telnetCommands(), expected);
    }

    // A socket handed over stays the BBS's: the caller is still connected to it after the door.
    if (node.bbsEnd() >= 0) {
        caller.send("still here");
        char buf[32] = {};
        pollfd p{node.bbsEnd(), POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        const ssize_t n = recv(node.bbsEnd(), buf, sizeof buf, 0);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "still here");
    } else if (c.how == Handover::Connect) {
        // A connection the door made itself is closed when the door ends.
        caller.waitFor([&] { return caller.lineEnded(); }, 5);
        EXPECT_TRUE(caller.lineEnded());
    } else {
        EXPECT_TRUE(node.lineModesKept()) << "the serial port's settings are given back";
    }
}

INSTANTIATE_TEST_SUITE_P(Handovers, CallerOnLine,
                         ::testing::Values(LineCase{"SocketWordTelnet", Handover::SocketWord, true},
                                           LineCase{"SocketWordPlain", Handover::SocketWord, false},
                                           LineCase{"Door32HandleTelnet", Handover::Door32Socket, true},
                                           LineCase{"Door32HandlePlain", Handover::Door32Socket, false},
                                           LineCase{"ConnectToLoopback", Handover::Connect, false},
                                           LineCase{"SerialCable", Handover::SerialCable, false}),
                         [](const ::testing::TestParamInfo<LineCase>& param) {
                             return std::string(param.param.label);
                         });

// ---- Hang-ups ---------------------------------------------------------------------------

enum class Place {
    Menu,
    Table,
    QuitPrompt,
    StalledTable,  // at the table, with the caller's end no longer read and the door's output backed up
};
enum class HangUp { Sighup, CloseLine, Sigterm };

struct HangUpCase {
    const char* label;
    Handover how;
    Place place;
    HangUp hangUp;
};

std::ostream& operator<<(std::ostream& out, const HangUpCase& c) { return out << c.label; }

class CallerHangsUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(CallerHangsUp, RecordIsSavedCarrierDroppedIsLoggedAndTheDoorIsGone) {
    const HangUpCase& c = GetParam();
    NodeSession node(c.how);
    ASSERT_TRUE(node.started());
    Caller& caller = node.caller();
    Door& door = node.door();

    ASSERT_TRUE(ReachMenu(caller)) << caller.dump();
    long long bankroll = 500;
    if (c.place != Place::Menu) {
        ASSERT_TRUE(caller.cycleUntil({"1"}, [&] { return TableShown(caller); }, 30, 1.5)) << caller.dump();
        ASSERT_TRUE(Deal(caller, 1)) << caller.dump();
        bankroll = Bankroll(caller);
    }
    if (c.place == Place::QuitPrompt) {
        ASSERT_TRUE(caller.pressUntil("Q", [&] { return QuitPromptShown(caller); }, 20, 2)) << caller.dump();
    }
    caller.settle();
    if (c.place == Place::StalledTable) {
        // The relay stops reading; the caller keeps asking for the table to be drawn again until
        // what the door sends no longer fits and it waits to write: the unread bytes stop growing.
        size_t waiting = 0;
        int unchanged = 0;
        for (int i = 0; i < 200 && unchanged < 3; ++i) {
            caller.send("R");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const size_t now = caller.unread();
            unchanged = now == waiting ? unchanged + 1 : 0;
            waiting = now;
        }
        ASSERT_EQ(unchanged, 3) << "the door's output did not back up";
        ASSERT_GT(waiting, 0u);
    }
    ASSERT_FALSE(door.exited());

    switch (c.hangUp) {
        case HangUp::Sighup: kill(door.pid(), SIGHUP); break;  // the line itself stays open
        case HangUp::Sigterm: kill(door.pid(), SIGTERM); break;
        case HangUp::CloseLine: node.cutLine(); break;
    }
    // Only the door's own side is read from now on: a door blocked on the caller must end by itself.
    ASSERT_TRUE(door.waitExit(kGoneWithin)) << caller.dump();
    EXPECT_EQ(door.exitCode(), 0);

    EXPECT_TRUE(LoggedOut(node.dir(), kCarrierDropped)) << node.dir().read("QUILL-DR.LOG");
    const std::vector<PlayerRow> rows = ReadPlayerFile(node.dir());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, node.callerName());
    EXPECT_EQ(rows[0].handsLeft, c.place == Place::Menu ? kHandsPerDay : kHandsPerDay - 2);
    EXPECT_EQ(rows[0].monthlyScore, bankroll * 10000);
    // A line that is still there is given back as it was found.
    if (node.hasModes() && c.hangUp != HangUp::CloseLine) {
        EXPECT_TRUE(node.lineModesKept());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, CallerHangsUp,
    ::testing::Values(HangUpCase{"MenuSighupTerminal", Handover::NodeTerminal, Place::Menu, HangUp::Sighup},
                      HangUpCase{"MenuClosedSocket", Handover::SocketWord, Place::Menu, HangUp::CloseLine},
                      HangUpCase{"MenuSigtermSocket", Handover::Door32Socket, Place::Menu, HangUp::Sigterm},
                      HangUpCase{"TableSighupSocket", Handover::SocketWord, Place::Table, HangUp::Sighup},
                      HangUpCase{"TableClosedSocket", Handover::Door32Socket, Place::Table, HangUp::CloseLine},
                      HangUpCase{"TableSigtermTerminal", Handover::NodeTerminal, Place::Table, HangUp::Sigterm},
                      HangUpCase{"PromptSighupTerminal", Handover::NodeTerminal, Place::QuitPrompt, HangUp::Sighup},
                      HangUpCase{"PromptClosedTerminal", Handover::NodeTerminal, Place::QuitPrompt, HangUp::CloseLine},
                      HangUpCase{"PromptClosedSocket", Handover::Connect, Place::QuitPrompt, HangUp::CloseLine},
                      HangUpCase{"PromptSigtermSocket", Handover::SocketWord, Place::QuitPrompt, HangUp::Sigterm},
                      HangUpCase{"StalledSighup", Handover::NodeTerminal, Place::StalledTable, HangUp::Sighup},
                      HangUpCase{"StalledSigterm", Handover::NodeTerminal, Place::StalledTable, HangUp::Sigterm},
                      HangUpCase{"MenuSighupSerial", Handover::SerialCable, Place::Menu, HangUp::Sighup},
                      HangUpCase{"TableCableCut", Handover::SerialCable, Place::Table, HangUp::CloseLine}),
    [](const ::testing::TestParamInfo<HangUpCase>& param) { return std::string(param.param.label); });

// The BBS hangs up while the door is still starting: the node's terminal is already the door's
// (raw mode) and it waits a moment after finding the caller there, before any screen is sent.
TEST(CallerHangsUpAtStartUp, TheSessionIsLoggedWithTheCallersEntryLine) {
    NodeSession node(Handover::NodeTerminal);
    ASSERT_TRUE(node.started());
    Door& door = node.door();
    ASSERT_TRUE(door.waitFor([&] { return !node.lineModesKept(); }, 30)) << "the door never took the terminal";
    kill(door.pid(), SIGHUP);
    ASSERT_TRUE(door.waitExit(kGoneWithin));
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_TRUE(node.lineModesKept());

    LogLines log = ReadLog(node.dir());
    ASSERT_EQ(log.lines.size(), 3u) << node.dir().read("QUILL-DR.LOG");
    EXPECT_EQ(log.lines[1], "IN: BASIL THORNE 12:00 03-05-2026 38400 Color");
    EXPECT_TRUE(LoggedOut(node.dir(), kCarrierDropped)) << node.dir().read("QUILL-DR.LOG");
}

// ---- Bad lines and bad input ------------------------------------------------------------

struct BadLineCase {
    const char* label;
    // Spoils the configuration or the command line; returns what the reason must name.
    std::function<std::string(ConfigLines&, std::vector<std::string>&, const GameDir&)> arrange;
};

std::ostream& operator<<(std::ostream& out, const BadLineCase& c) { return out << c.label; }

class LineThatWillNotOpen : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(LineThatWillNotOpen, ShowsTheStageMessageToTheSysopAndExitsWithOneReason) {
    GameDir dir(NodeConfig("DOOR.SYS"));
    ConfigLines cfg = NodeConfig("DOOR.SYS");
    std::vector<std::string> args{dir.path() + "node2/", "NODE=2"};
    const std::string culprit = GetParam().arrange(cfg, args, dir);
    dir.write("QUILL-DR.CFG", cfg.text());
    dir.write("node2/door.sys", DoorSys("COM1:"));

    // A pipe where the socket should be: it is open, it just is no socket.
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    DoorOptions o = BbsRun(args);
    o.inheritFds = {{pipeFds[0], kInheritedSocket}};
    Door sysop(dir, o);

    ASSERT_TRUE(sysop.waitFor([&] { return ShowsMessage(sysop, 17); }, 30)) << sysop.dump() << sysop.output();
    sysop.settle(500);
    EXPECT_FALSE(sysop.exited()) << "the message stays until the sysop has seen it";
    sysop.send(" ");
    ASSERT_TRUE(sysop.waitExit(kGoneWithin)) << sysop.dump();
    EXPECT_NE(sysop.exitCode(), 0);
    EXPECT_EQ(Count(sysop.output(), "quill-dr: "), 1u) << sysop.output();
    const std::string after = AfterTerminalGivenBack(sysop);
    EXPECT_EQ(Count(after, "quill-dr: "), 1u) << "the reason comes after the terminal is back";
    const std::string reason = after.substr(after.find("quill-dr: "));
    EXPECT_NE(reason.find(culprit), std::string::npos) << reason;
    EXPECT_LT(reason.find(culprit), reason.find('\n')) << "one line" << reason;
    close(pipeFds[0]);
    close(pipeFds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, LineThatWillNotOpen,
    ::testing::Values(
        BadLineCase{"SocketWordOnAPipe",
                    [](ConfigLines&, std::vector<std::string>& args, const GameDir&) {
                        args.push_back("SOCKET=" + std::to_string(kInheritedSocket));
                        return "socket " + std::to_string(kInheritedSocket);
                    }},
        BadLineCase{"SerialDeviceMissing",
                    [](ConfigLines& cfg, std::vector<std::string>&, const GameDir& dir) {
                        cfg.commPort = dir.path() + "ttyNone";
                        return cfg.commPort;
                    }},
        BadLineCase{"ConnectToNobody",
                    [](ConfigLines&, std::vector<std::string>& args, const GameDir&) {
                        auto [listener, port] = TcpListener();
                        close(listener);  // nobody listens there any more
                        args.push_back("CONNECT=" + std::to_string(port));
                        return "127.0.0.1:" + std::to_string(port);
                    }}),
    [](const ::testing::TestParamInfo<BadLineCase>& param) { return std::string(param.param.label); });

TEST(CallerSendsGarbage, EndlessSubnegotiationAndRandomBytesLeaveTheDoorResponsive) {
    NodeSession node(Handover::SocketWord, true);
    ASSERT_TRUE(node.started());
    Caller& caller = node.caller();
    ASSERT_TRUE(ReachMenu(caller)) << caller.dump();

    // A subnegotiation that goes on and on (no IAC in it), then random bytes that are no menu key.
    std::mt19937 random(20260305);
    std::string junk = std::string("\xFF\xFA\x18", 3);
    while (junk.size() < 256 * 1024) {
        const char b = static_cast<char>(random() % 255);  // never 0xFF inside the subnegotiation
        junk += b;
    }
    caller.send(junk);
    caller.settle(300);
    ASSERT_FALSE(caller.exited());
    std::string noise;
    while (noise.size() < 64 * 1024) {
        const auto b = static_cast<char>(random() % 256);
        if (!std::isalnum(static_cast<unsigned char>(b)) && b != ' ') noise += b;
    }
    caller.send(noise);
    // Whatever state the noise left the TELNET layer in, two IAC SE end it.
    caller.send(std::string("\xFF\xF0\xFF\xF0", 4));
    caller.settle(300);
    ASSERT_FALSE(caller.exited()) << caller.dump();

    // A valid key works: the score card, then back to the menu and out.
    ASSERT_TRUE(caller.pressUntil("2", [&] { return caller.contains("Press any key to continue..."); }, 20, 2))
        << caller.dump();
    ASSERT_TRUE(caller.pressUntil(" ", [&] { return AtMenu(caller); }, 20, 2)) << caller.dump();
    ASSERT_TRUE(caller.cycleUntil({"4", "Y"}, [&] { return caller.exited(); }, 30, 1.5)) << caller.dump();
    ASSERT_TRUE(caller.waitExit(10));
    EXPECT_EQ(node.door().exitCode(), 0);
    EXPECT_TRUE(LoggedOut(node.dir(), "Quit Before Playing")) << node.dir().read("QUILL-DR.LOG");
}

TEST(MissingDropFile, HeldOnTheSysopsScreenUntilAKeyThenOneReasonAfterTheTerminal) {
    GameDir dir(NodeConfig("DOOR.SYS"));
    dir.write("node2/chain.txt", ChainTxt());  // another node's format: no DOOR.SYS in the folder
    Door sysop(dir, BbsRun({dir.path() + "node2/", "NODE=2"}));

    ASSERT_TRUE(sysop.waitFor([&] { return ShowsMessage(sysop, 15); }, 30)) << sysop.dump() << sysop.output();
    sysop.settle(1000);
    EXPECT_FALSE(sysop.exited()) << "held until a key";
    sysop.send("x");
    ASSERT_TRUE(sysop.waitExit(kGoneWithin)) << sysop.dump();
    EXPECT_NE(sysop.exitCode(), 0);
    EXPECT_EQ(Count(sysop.output(), "quill-dr: "), 1u) << sysop.output();
    const std::string after = AfterTerminalGivenBack(sysop);
    EXPECT_NE(after.find("quill-dr: drop file not found: " + dir.path() + "node2/"), std::string::npos) << after;
}

TEST(MissingDropFile, TheBbsEndingTheDoorCutsTheHoldShort) {
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        GameDir dir(NodeConfig("DOOR.SYS"));
        Door sysop(dir, BbsRun({dir.path() + "node2/", "NODE=2"}));
        ASSERT_TRUE(sysop.waitFor([&] { return ShowsMessage(sysop, 15); }, 30)) << sysop.dump();
        kill(sysop.pid(), sig);
        ASSERT_TRUE(sysop.waitExit(kGoneWithin)) << "the message is not held once the BBS ends the door";
        EXPECT_NE(sysop.exitCode(), 0);
        EXPECT_EQ(Count(AfterTerminalGivenBack(sysop), "quill-dr: drop file not found: "), 1u) << sysop.output();
    }
}

TEST(MissingDropFile, OnTheNodeTerminalTheBbsGetsOneReasonAndTheTerminalAsItWas) {
    GameDir dir(NodeConfig("DOOR32.SYS"));
    NodeTerminal node;
    const termios before = node.modes();
    DoorOptions o = BbsRun({dir.path() + "node4/", "FOSSIL", "NODE=4"});
    o.stdioTerminal = node.slave;
    Door door(dir, o);
    Caller caller(node.releaseMaster(), door);

    ASSERT_TRUE(caller.waitExit(kGoneWithin)) << door.output();
    EXPECT_NE(door.exitCode(), 0);
    EXPECT_EQ(Count(door.output(), "quill-dr: "), 1u) << door.output();
    EXPECT_EQ(door.output().rfind("quill-dr: drop file not found: " + dir.path() + "node4/", 0), 0u) << door.output();
    EXPECT_EQ(door.output().back(), '\n');
    EXPECT_TRUE(SameModes(node.modes(), before));
}

}  // namespace
}  // namespace quill::e2e
