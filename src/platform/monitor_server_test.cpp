/*
 * Drives MonitorServer against real monitor peers on a socket in a temporary folder. The tests
 * cover no cost without watchers, status questions, attaching and typing, several monitors, a
 * monitor that reads nothing, refusal of other users, connections past the limit, and an unknown
 * first message. Node bundles a console, a status and a server listening in its own folder. The
 * tests call service, refresh and readKey themselves, then collect what each peer received with
 * receive. Open descriptors are counted through /proc/self/fd.
 */
#include "platform/monitor_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testing/fakes.h"
#include "testing/monitor_peer.h"

namespace quill {
namespace {

using testing::MonitorPeer;
using testing::TempDir;

bool Readable(int fd) {
    // A zero timeout checks readiness without waiting.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// Counts this process's open descriptors by listing /proc/self/fd; only the difference between two
// counts is compared.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

void ExpectSameScreen(const Console& node, const Console& monitor) {
    for (int r = 1; r <= Console::kRows; ++r)
        for (int c = 1; c <= Console::kCols; ++c)
            ASSERT_EQ(node.cell(r, c), monitor.cell(r, c)) << "row " << r << " column " << c;
    EXPECT_EQ(node.cursorRow(), monitor.cursorRow());
    EXPECT_EQ(node.cursorCol(), monitor.cursorCol());
    EXPECT_EQ(node.cursorVisible(), monitor.cursorVisible());
}

struct Node {
    TempDir dir;
    Console console;
    std::string path = dir.file("QUILL-DR.MON1");
    MonitorStatus status{"1", "ADA QUILL", 42, "table"};
    // The server is declared last, so console, path and status already exist when Listen runs. The
    // lambda returns status as it stands when a monitor asks.
    std::unique_ptr<MonitorServer> server = MonitorServer::Listen(console, path, [this] { return status; });
};

TEST(MonitorServer, WithoutAMonitorItAddsOneQuietDescriptorAndPaintsNothing) {
    const size_t before = OpenDescriptors();
    Node node;
    ASSERT_TRUE(node.server);
    // The listening socket and the one descriptor the door's wait watches.
    EXPECT_EQ(OpenDescriptors(), before + 2);
    EXPECT_FALSE(Readable(node.server->pollFd())) << "nothing wakes the door's wait";
    // Text with a bell is written so that, without monitors, refresh still sends nothing.
    node.console.write("the caller plays\a");
    node.server->refresh();
    node.server->service();
    EXPECT_EQ(node.server->readKey(), "");
    EXPECT_EQ(node.server->picturesSent(), 0u);
    EXPECT_EQ(node.server->connectionCount(), 0u);
    EXPECT_FALSE(Readable(node.server->pollFd()));

    // Destroying the server must close both descriptors and remove the socket file.
    node.server.reset();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(std::filesystem::exists(node.path)) << "the socket file goes with the server";
}

TEST(MonitorServer, AnsweringAStatusQuestion) {
    Node node;
    MonitorPeer asking(node.path);
    ASSERT_TRUE(asking.connected());
    EXPECT_TRUE(Readable(node.server->pollFd())) << "a connection wakes the wait";
    ASSERT_TRUE(asking.send(kAskStatus));
    node.server->service();
    // The node answers and closes within the same service call, so the connection is already out
    // of the count.
    asking.receive();
    ASSERT_EQ(asking.messages.size(), 1u);
    EXPECT_EQ(DecodeStatus(asking.messages[0]), node.status);
    EXPECT_TRUE(asking.closedByNode) << "one question, one answer";
    EXPECT_EQ(node.server->connectionCount(), 0u);
    EXPECT_EQ(node.server->picturesSent(), 0u);
}

TEST(MonitorServer, AnAttachedMonitorSeesTheConsoleAndItsKeysAreRead) {
    Node node;
    node.console.write("Sit Down At The Table");
    MonitorPeer monitor(node.path);
    ASSERT_TRUE(monitor.attach());
    node.server->service();
    monitor.receive();
    EXPECT_EQ(node.server->monitorCount(), 1u);
    ASSERT_EQ(monitor.pictures, 1) << "a new monitor gets the whole screen at once";
    ExpectSameScreen(node.console, monitor.console);

    // Later pictures carry only what changed, and nothing is sent when nothing did.
    node.console.gotoRC(20, 5);
    node.console.write("Bet 5\a");
    node.server->refresh();
    monitor.receive();
    ASSERT_EQ(monitor.pictures, 2);
    // Only row 20 changed; the bell and cursor ride in the header, so the message is one header
    // plus one row.
    EXPECT_EQ(monitor.messages.back().size(), kScreenHeaderSize + kScreenRowSize);
    ExpectSameScreen(node.console, monitor.console);
    EXPECT_EQ(monitor.console.bellsRung(), 1u);
    // A second refresh with nothing changed must leave the picture count at 2.
    node.server->refresh();
    monitor.receive();
    EXPECT_EQ(monitor.pictures, 2);

    // Keys come in order, the two-byte ones whole.
    const std::vector<std::string> keys{std::string("\0A", 2), "h", "i", "\r"};
    // readKey calls service itself when its queue is empty, so no explicit service call is needed
    // here.
    ASSERT_TRUE(monitor.type(keys));
    for (const std::string& k : keys) EXPECT_EQ(node.server->readKey(), k);
    EXPECT_EQ(node.server->readKey(), "");
}

TEST(MonitorServer, SeveralMonitorsWatchAndOneLeavingDisturbsNoOther) {
    Node node;
    MonitorPeer first(node.path), second(node.path);
    ASSERT_TRUE(first.attach());
    ASSERT_TRUE(second.attach());
    node.server->service();
    EXPECT_EQ(node.server->monitorCount(), 2u);

    first.close();  // detached, or its process killed
    node.console.write("still playing");
    // service notices the closed peer and drops it, and refresh then reaches only the second
    // monitor.
    node.server->service();
    node.server->refresh();
    second.receive();
    EXPECT_EQ(node.server->monitorCount(), 1u);
    EXPECT_EQ(node.server->connectionCount(), 1u);
    ExpectSameScreen(node.console, second.console);

    // A new monitor comes in while the other watches: a whole screen for it alone.
    MonitorPeer third(node.path);
    ASSERT_TRUE(third.attach());
    node.server->service();
    third.receive();
    second.receive();
    EXPECT_EQ(third.pictures, 1);
    // second keeps 2 pictures: its first, plus the one after the write. The whole screen sent to
    // third went to it alone.
    EXPECT_EQ(second.pictures, 2);
    ExpectSameScreen(node.console, third.console);

    node.server.reset();
    second.receive();
    third.receive();
    EXPECT_TRUE(second.closedByNode);
    EXPECT_TRUE(third.closedByNode);
}

TEST(MonitorServer, ASlowMonitorNeverHoldsTheNodeUpAndCatchesUpAfterwards) {
    Node node;
    MonitorPeer slow(node.path), quick(node.path);
    ASSERT_TRUE(slow.attach());
    ASSERT_TRUE(quick.attach());
    node.server->service();
    quick.receive();

    // The slow monitor reads nothing while the screen changes whole, again and again: its socket
    // fills up, and from then on it is skipped.
    uint64_t sentBefore = 0;
    int stalledRounds = 0;
    // Each round changes column 1 of every row, so each picture carries every row. A round where
    // picturesSent rises by just one means the slow monitor was skipped; the loop stops after
    // three such rounds or 5000 in all.
    for (int round = 0; round < 5000 && stalledRounds < 3; ++round) {
        for (int r = 1; r <= Console::kRows; ++r) node.console.setCell(r, 1, Console::Cell{static_cast<uint8_t>('A' + round % 26), 7});
        sentBefore = node.server->picturesSent();
        node.server->refresh();
        quick.receive();
        // Only the quick one was sent a picture this round.
        if (node.server->picturesSent() == sentBefore + 1) ++stalledRounds;
    }
    ASSERT_EQ(stalledRounds, 3) << "the slow monitor's socket never filled up";
    EXPECT_EQ(node.server->monitorCount(), 2u) << "a slow monitor is kept";
    ExpectSameScreen(node.console, quick.console);
    // The blocked connection waits for EPOLLOUT, but its socket stays full, so nothing is ready.
    EXPECT_FALSE(Readable(node.server->pollFd())) << "no wake-ups while it reads nothing";

    // Once it reads, the node is woken and sends it the screen as it is now, not the backlog.
    node.console.gotoRC(5, 5);
    node.console.write("latest");
    // Reading drains the slow monitor's socket and makes room, so the node's descriptor becomes
    // readable through EPOLLOUT.
    slow.receive();
    EXPECT_TRUE(Readable(node.server->pollFd()));
    node.server->service();
    slow.receive();
    ExpectSameScreen(node.console, slow.console);
}

TEST(MonitorServer, AConnectionFromAnotherUserIsRefused) {
    Node node;
    // As if this process ran the door as another user.
    node.server->setOwnerForTest(::geteuid() + 1);
    MonitorPeer intruder(node.path);
    ASSERT_TRUE(intruder.connected());
    intruder.attach();
    node.server->service();
    intruder.receive();
    EXPECT_TRUE(intruder.closedByNode);
    EXPECT_EQ(intruder.pictures, 0);
    EXPECT_EQ(node.server->connectionCount(), 0u);
}

TEST(MonitorServer, AnotherUsersProcessIsRefusedEvenWhenTheFileModeLetsItIn) {
    // Switching to another user with setuid needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    Node node;
    ::chmod(node.dir.path().c_str(), 0755);
    ::chmod(node.path.c_str(), 0666);  // a mode loosened by hand
    node.console.write("secret screen");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes 2 and 3 tell a failed user switch or a failed connect apart from the verdict
        // on the node's answer.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        MonitorPeer intruder(node.path);
        if (!intruder.connected()) ::_exit(3);
        intruder.attach();  // fails when the node has already closed the connection, as it should
        // Up to 100 polls of 100 ms each, until the node has closed the connection.
        for (int i = 0; i < 100 && !intruder.closedByNode; ++i) {
            pollfd p{intruder.fd(), POLLIN, 0};
            ::poll(&p, 1, 100);
            intruder.receive();
        }
        ::_exit(intruder.closedByNode && intruder.pictures == 0 ? 0 : 1);
    }
    int status = 0;
    // The node reacts only inside service, so the parent keeps calling it until the child has
    // exited.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        pollfd p{node.server->pollFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        node.server->service();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(node.server->picturesSent(), 0u);
}

TEST(MonitorServer, ConnectionsBeyondTheLimitAreClosed) {
    Node node;
    std::vector<std::unique_ptr<MonitorPeer>> peers;
    // Each peer is serviced as it connects; the two beyond kMaxConnections are accepted and closed
    // at once.
    for (size_t i = 0; i < MonitorServer::kMaxConnections + 2; ++i) {
        peers.push_back(std::make_unique<MonitorPeer>(node.path));
        node.server->service();
    }
    EXPECT_EQ(node.server->connectionCount(), MonitorServer::kMaxConnections);
    int refused = 0;
    for (auto& p : peers) {
        p->receive();
        if (p->closedByNode) ++refused;
    }
    EXPECT_EQ(refused, 2);
}

TEST(MonitorServer, AMonitorThatSaysSomethingElseFirstIsDropped) {
    Node node;
    MonitorPeer odd(node.path);
    // A first message that is neither kAskStatus nor kAskAttach closes the connection.
    ASSERT_TRUE(odd.send("HELLO"));
    node.server->service();
    odd.receive();
    EXPECT_TRUE(odd.closedByNode);
    EXPECT_EQ(node.server->connectionCount(), 0u);
}

}  // namespace
}  // namespace quill
