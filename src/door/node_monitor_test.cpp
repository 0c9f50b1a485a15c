/*
 * Tests node naming and socket paths, the one word WhereInGame gives for each part of a session,
 * and OfferMonitor with real sockets in a session's temporary directory. The socket is checked for
 * existence, for answering a status request, for its removal when the server is reset, and for
 * what happens when another node, a stale socket or a plain file already holds its name.
 */
#include "door/node_monitor.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/monitor_server.h"
#include "testing/fakes.h"
#include "testing/monitor_peer.h"

namespace quill {
namespace {

using testing::MonitorPeer;
using testing::TestSession;

// lstat checks the path itself, not what a symbolic link points to.
bool IsSocket(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST(MonitorNodeName, LettersAndDigitsUpperCasedNumbersByValue) {
    struct Case {
        const char* text;
        const char* name;
    };
    // The cases cover zero stripping, an empty text, blanks and path characters dropped, lower
    // case raised, and the eight-character cap.
    const Case cases[] = {
        {"3", "3"},        {"03", "3"},       {"000", "0"},         {"12", "12"},
        {"", "1"},         {" 4 ", "4"},      {"b2", "B2"},         {"../x", "X"},
        {"/:*", "1"},      {"123456789012", "12345678"},            {"Node 7", "NODE7"},
    };
    for (const Case& c : cases) EXPECT_EQ(MonitorNodeName(c.text), c.name) << '"' << c.text << '"';
    // With "" as the game directory the path is relative to the current directory.
    EXPECT_EQ(MonitorSocketPath("/bbs/game/", "QUILL-DR", "3"), "/bbs/game/QUILL-DR.MON3");
    EXPECT_EQ(MonitorSocketPath("", "QUILL-DR", "12"), "QUILL-DR.MON12");
}

TEST(WhereInGame, OneWordForEveryPartOfTheSession) {
    struct Case {
        const char* label;
        int16_t doorPhase;
        int16_t startupStage;
        int32_t record;
        bool atTable, inChat, ending;
        const char* where;
    };
    // "chat during start-up" shows chat taking precedence over start-up, and the last case shows
    // leaving taking precedence over table.
    const Case cases[] = {
        {"opening the line", 1, 8, 0, false, false, false, "start-up"},
        {"title and record search", 2, 0, 0, false, false, false, "start-up"},
        {"main menu", 2, 0, 4, false, false, false, "menu"},
        {"poker table", 2, 0, 4, true, false, false, "table"},
        {"chat over the menu", 2, 0, 4, false, true, false, "chat"},
        {"chat during start-up", 1, 8, 0, false, true, false, "chat"},
        {"ending from the table", 2, 0, 4, true, false, true, "leaving"},
    };
    for (const Case& c : cases) {
        TestSession t;
        t.s.door.doorPhase = c.doorPhase;
        t.s.door.startupStage = c.startupStage;
        t.s.player.recordNumber = c.record;
        t.s.table.atTable = c.atTable;
        t.s.screen.inChat = c.inChat;
        t.s.ending.sessionEnding = c.ending;
        EXPECT_EQ(WhereInGame(t.s), c.where) << c.label;
    }
}

TEST(OfferMonitor, TheNodesSocketAnswersWithTheSessionsState) {
    TestSession t;
    t.startPlay();
    t.s.door.nodeText = "03";
    t.s.door.callerName = "ADA QUILL";
    t.s.time.minutesLeft = 42;
    t.s.player.recordNumber = 2;
    t.s.table.atTable = true;
    // Node text "03" yields socket MON3.
    EXPECT_EQ(OfferMonitor(t.s), "");
    ASSERT_TRUE(t.s.platform.monitor);
    EXPECT_TRUE(IsSocket(t.dir.file("QUILL-DR.MON3")));

    MonitorPeer asking(t.dir.file("QUILL-DR.MON3"));
    // The request is served by one service() call on this thread, with no server thread.
    ASSERT_TRUE(asking.send(kAskStatus));
    t.s.platform.monitor->service();
    asking.receive();
    ASSERT_EQ(asking.messages.size(), 1u);
    // The status carries the canonical node "3", and "table" because a record is loaded and the
    // player is at the table.
    EXPECT_EQ(DecodeStatus(asking.messages[0]), (MonitorStatus{"3", "ADA QUILL", 42, "table"}));

    // Destroying the server removes its socket file.
    t.s.platform.monitor.reset();  // the session ends
    EXPECT_FALSE(IsSocket(t.dir.file("QUILL-DR.MON3")));
}

TEST(OfferMonitor, ASecondNodeWithTheSameNumberRunsWithoutOneAndSaysWhy) {
    TestSession first, second;
    first.s.door.nodeText = "2";
    // Sharing the game directory gives both sessions the same socket path.
    second.s.door.gameDir = first.s.door.gameDir;
    second.s.door.nodeText = "2";
    ASSERT_EQ(OfferMonitor(first.s), "");
    // The second Listen finds a node answering on the path and takes the EADDRINUSE reason.
    EXPECT_EQ(OfferMonitor(second.s), "node 2 runs without a monitor: another running node has QUILL-DR.MON2");
    EXPECT_FALSE(second.s.platform.monitor);
    // The second node's probe connection is already gone, and service() leaves the first server
    // with no connections.
    EXPECT_EQ(first.s.platform.monitor->connectionCount(), 0u);  // its probe came and went
    first.s.platform.monitor->service();
    EXPECT_EQ(first.s.platform.monitor->connectionCount(), 0u);

    // Once the first node has ended, a new session on that node gets the socket.
    first.s.platform.monitor.reset();
    // Once the first node's socket is gone, the same session's retry succeeds.
    EXPECT_EQ(OfferMonitor(second.s), "");
    EXPECT_TRUE(second.s.platform.monitor);
}

TEST(OfferMonitor, AStaleSocketIsReplacedAFileInTheWayIsNot) {
    TestSession t;
    t.s.door.nodeText = "5";
    const std::string path = t.dir.file("QUILL-DR.MON5");
    // A stale socket is replaced; the test's connect shows that a new server listens there.
    ASSERT_TRUE(testing::LeaveStaleSocket(path));  // a node that died: its socket file stayed
    EXPECT_EQ(OfferMonitor(t.s), "");
    ASSERT_TRUE(t.s.platform.monitor);
    MonitorPeer monitor(path);
    EXPECT_TRUE(monitor.connected());
    t.s.platform.monitor.reset();

    // A plain file is kept with its content, and the EEXIST reason is returned.
    t.dir.write("QUILL-DR.MON5", "notes");
    EXPECT_EQ(OfferMonitor(t.s), "node 5 runs without a monitor: QUILL-DR.MON5 is in the way (no socket)");
    EXPECT_FALSE(t.s.platform.monitor);
    EXPECT_EQ(t.dir.read("QUILL-DR.MON5"), "notes");
}

}  // namespace
}  // namespace quill
