// The sysop's monitor: the door runs headless as a BBS starts it (the caller on the node's
// pseudo-terminal), and the sysop watches it from another terminal with `quill-dr MONITOR`:
// the list of nodes, the console with both status lines, the sysop's keys and chat, several
// monitors at once, monitors that go away, and the socket a killed node leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "caller.h"
#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

constexpr const char* kNoon = "2026-03-05 12:00:00";
constexpr const char* kSocket = "QUILL-DR.MON3";
constexpr const char* kCaller = "BASIL THORNE";
constexpr const char* kMenuChoice = "Sit Down At The Table";
// Where the sysop and the caller type in the chat window.
constexpr int kSysopChatRow = 7, kCallerChatRow = 12, kChatColumn = 20;

std::string LfLines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Node 3 of a multi-node board whose BBS runs doors on standard I/O: the door's standard input
// and output are the node's pseudo-terminal, which carries the caller; nobody sits at a console.
class HeadlessNode {
public:
    explicit HeadlessNode(GameDir& dir) : dir_(dir) {
        dir.write("node3/door32.sys", LfLines({"0", "0", "38400", "Synchronet 3.19c", "7", kCaller, "thorne", "30",
                                               "60", "1", "3"}));
        start();
    }
    void start() {
        caller_.reset();
        door_.reset();
        node_ = std::make_unique<NodeTerminal>();
        DoorOptions o;
        o.args = {dir_.path() + "node3/", "FOSSIL", "NODE=3"};
        o.startTime = kNoon;
        o.stdioTerminal = node_->slave;
        door_ = std::make_unique<Door>(dir_, o);
        caller_ = std::make_unique<Caller>(node_->releaseMaster(), *door_);
    }
    Door& door() { return *door_; }
    Caller& caller() { return *caller_; }

private:
    GameDir& dir_;
    std::unique_ptr<NodeTerminal> node_;
    std::unique_ptr<Door> door_;
    std::unique_ptr<Caller> caller_;
};

ConfigLines BoardConfig() {
    ConfigLines cfg;
    cfg.commPort = "0";
    cfg.multiNode = "Y";
    cfg.dropFileName = "DOOR32.SYS";
    cfg.bbsSoftware = "Synchronet";
    return cfg;
}

// `quill-dr MONITOR ...` in the game directory, on a terminal of its own.
std::unique_ptr<Door> Monitor(const GameDir& dir, std::vector<std::string> args) {
    DoorOptions o;
    o.args = std::move(args);
    return std::make_unique<Door>(dir, o);
}

// The list `quill-dr MONITOR` printed, once it has ended.
std::string NodeList(const GameDir& dir) {
    std::unique_ptr<Door> list = Monitor(dir, {"MONITOR"});
    list->waitExit(30);
    list->settle();
    std::string text;
    for (int r = 1; r <= list->rows(); ++r) {
        const std::string row = list->row(r);
        text += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}

bool Listed(const std::string& list, const std::string& where) {
    return list.find("3        " + std::string(kCaller)) != std::string::npos &&
           list.find("  " + where + "\n") != std::string::npos;
}

// The monitor shows the node's console: the line on the screen and both status lines.
bool ShowsConsole(const Terminal& monitor, int row, const std::string& text) {
    return monitor.altScreen() && monitor.contains(text) && monitor.row(row).find(text) != std::string::npos &&
           monitor.row(24).find("Node 3") != std::string::npos && monitor.row(25).find(kCaller) != std::string::npos &&
           monitor.row(25).find("[F7]=Chat") != std::string::npos;
}

bool SocketThere(const GameDir& dir) {
    struct stat st {};
    return ::lstat(dir.file(kSocket).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST(SysopMonitor, WatchesAHeadlessNodeChatsWithTheCallerAndSendsHimBack) {
    GameDir dir(BoardConfig());
    HeadlessNode node(dir);
    Caller& caller = node.caller();
    ASSERT_TRUE(caller.waitForTextAt(23, 26, kAnyKeyLine, 30)) << caller.dump() << node.door().output();
    ASSERT_TRUE(SocketThere(dir));

    // The list: node 3, its caller, the minutes left and where he is.
    const std::string list = NodeList(dir);
    EXPECT_TRUE(Listed(list, "start-up")) << list;

    // The console in colour with both status lines, as at a local console.
    std::unique_ptr<Door> monitor = Monitor(dir, {"MONITOR", "3"});
    ASSERT_TRUE(monitor->waitFor([&] { return ShowsConsole(*monitor, 23, kAnyKeyLine); }, 30)) << monitor->dump();
    EXPECT_EQ(monitor->cell(23, 26).fg, 14) << "the start-up line in yellow, as the caller sees it";
    EXPECT_EQ(monitor->cell(23, 26).fg, caller.cell(23, 26).fg);

    // The caller plays on; the monitor follows.
    ASSERT_TRUE(caller.pressUntil(" ", [&] { return caller.text(23, 26, 29) != kAnyKeyLine; }, 30, 3));
    ASSERT_TRUE(caller.cycleUntil({"S"}, [&] { return caller.contains(kMenuChoice); }, 40, 1.0)) << caller.dump();
    ASSERT_TRUE(monitor->waitForText(kMenuChoice, 30)) << monitor->dump();
    EXPECT_TRUE(Listed(NodeList(dir), "menu"));

    // F7 at the monitor: the chat. The sysop types, the caller sees it; the caller answers.
    monitor->F7();
    ASSERT_TRUE(caller.waitForText("Sysop Chat", 30)) << caller.dump();
    ASSERT_TRUE(monitor->waitForText("Sysop Chat", 30)) << monitor->dump();
    EXPECT_TRUE(Listed(NodeList(dir), "chat"));
    monitor->send("Hello");
    ASSERT_TRUE(caller.waitForTextAt(kSysopChatRow, kChatColumn, "Hello", 30)) << caller.dump();
    caller.send("Hi sysop");
    ASSERT_TRUE(monitor->waitForTextAt(kCallerChatRow, kChatColumn, "Hi sysop", 30)) << monitor->dump();
    monitor->send("\x1b");  // Esc ends the chat
    ASSERT_TRUE(caller.waitFor([&] { return !caller.contains("Sysop Chat") && caller.contains(kMenuChoice); }, 30))
        << caller.dump();

    // F10 at the monitor sends the caller back to the BBS; the monitor sees the node end.
    monitor->F10();
    ASSERT_TRUE(caller.waitForText("Sysop Forcing You Back To BBS", 30)) << caller.dump();
    ASSERT_TRUE(node.door().waitExit(30));
    EXPECT_EQ(node.door().exitCode(), 0) << node.door().output();
    EXPECT_EQ(node.door().output(), "") << "nothing on standard error";
    ASSERT_TRUE(monitor->waitExit(30));
    EXPECT_EQ(monitor->exitCode(), 0);
    monitor->settle();
    EXPECT_FALSE(monitor->altScreen()) << "the monitor's terminal has its own screen back";
    EXPECT_TRUE(monitor->contains("Node 3 has ended.")) << monitor->dump();
    EXPECT_FALSE(SocketThere(dir)) << "the socket goes with the session";
    EXPECT_NE(dir.read("QUILL-DR.LOG").find("Forced Off By Sysop"), std::string::npos);
}

TEST(SysopMonitor, TwoMonitorsWatchAndOneKilledOrDetachedLeavesTheCallerPlaying) {
    GameDir dir(BoardConfig());
    HeadlessNode node(dir);
    Caller& caller = node.caller();
    ASSERT_TRUE(caller.waitForTextAt(23, 26, kAnyKeyLine, 30)) << caller.dump();

    std::unique_ptr<Door> first = Monitor(dir, {"MONITOR", "3"});
    std::unique_ptr<Door> second = Monitor(dir, {"monitor", "03"});
    ASSERT_TRUE(first->waitFor([&] { return ShowsConsole(*first, 23, kAnyKeyLine); }, 30)) << first->dump();
    ASSERT_TRUE(second->waitFor([&] { return ShowsConsole(*second, 23, kAnyKeyLine); }, 30)) << second->dump();
    EXPECT_NE(first->output().find("Watching node 3. Press Ctrl-] to detach."), std::string::npos);

    // The first monitor is killed outright: the node goes on, the second still watches.
    ::kill(first->pid(), SIGKILL);
    ASSERT_TRUE(first->waitExit(30));
    ASSERT_TRUE(caller.pressUntil(" ", [&] { return caller.text(23, 26, 29) != kAnyKeyLine; }, 30, 3));
    ASSERT_TRUE(caller.cycleUntil({"S"}, [&] { return caller.contains(kMenuChoice); }, 40, 1.0)) << caller.dump();
    ASSERT_TRUE(second->waitForText(kMenuChoice, 30)) << second->dump();

    // The second detaches with Ctrl-]: its terminal is its own again, the node goes on.
    second->send("\x1d");
    ASSERT_TRUE(second->waitExit(30));
    EXPECT_EQ(second->exitCode(), 0);
    second->settle();
    EXPECT_FALSE(second->altScreen());
    EXPECT_TRUE(second->contains("Detached from node 3.")) << second->dump();
    ASSERT_TRUE(caller.cycleUntil({"2"}, [&] { return caller.contains("Press any key to continue..."); }, 30, 2))
        << caller.dump();
    EXPECT_FALSE(node.door().exited());

    // Attached again, it gets the whole screen at once.
    std::unique_ptr<Door> again = Monitor(dir, {"MONITOR", "3"});
    ASSERT_TRUE(again->waitFor([&] { return ShowsConsole(*again, 25, kCaller) && again->contains(std::string("1. ") + kCaller); }, 30))
        << again->dump();
}

TEST(SysopMonitor, TheSocketOfAKilledNodeIsCleanedAndTheNodeStartsAgain) {
    GameDir dir(BoardConfig());
    HeadlessNode node(dir);
    ASSERT_TRUE(node.caller().waitForTextAt(23, 26, kAnyKeyLine, 30)) << node.caller().dump();
    ::kill(node.door().pid(), SIGKILL);
    ASSERT_TRUE(node.door().waitExit(30));
    ASSERT_TRUE(SocketThere(dir)) << "a killed node cannot remove its socket";

    // Watching it says so in one line, and removes what it left.
    std::unique_ptr<Door> monitor = Monitor(dir, {"MONITOR", "3"});
    ASSERT_TRUE(monitor->waitExit(30));
    EXPECT_EQ(monitor->exitCode(), 1);
    monitor->settle();
    EXPECT_TRUE(monitor->contains("quill-dr: node 3 is not running (the socket it left was removed)"))
        << monitor->dump();
    EXPECT_FALSE(SocketThere(dir));
    EXPECT_TRUE(NodeList(dir).find("No nodes are running.") != std::string::npos);

    // Killed again; this time the node itself, started anew, takes the stale socket over.
    node.start();
    ASSERT_TRUE(node.caller().waitForTextAt(23, 26, kAnyKeyLine, 30)) << node.caller().dump();
    ::kill(node.door().pid(), SIGKILL);
    ASSERT_TRUE(node.door().waitExit(30));
    ASSERT_TRUE(SocketThere(dir));
    node.start();
    ASSERT_TRUE(node.caller().waitForTextAt(23, 26, kAnyKeyLine, 30)) << node.caller().dump();
    std::unique_ptr<Door> watching = Monitor(dir, {"MONITOR", "3"});
    ASSERT_TRUE(watching->waitFor([&] { return ShowsConsole(*watching, 23, kAnyKeyLine); }, 30)) << watching->dump();
    EXPECT_EQ(node.door().output(), "") << "nothing on standard error";

    // A node that is not there at all.
    std::unique_ptr<Door> none = Monitor(dir, {"MONITOR", "4"});
    ASSERT_TRUE(none->waitExit(30));
    EXPECT_EQ(none->exitCode(), 1);
    none->settle();
    EXPECT_TRUE(none->contains("quill-dr: node 4 is not running")) << none->dump();
}

}  // namespace
}  // namespace quill::e2e
