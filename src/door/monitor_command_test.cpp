/*
 * Tests the node list's formatting, ListNodes against real sockets in a temporary directory, and
 * the one-line errors of RunMonitorCommand. RunningNode serves a MonitorServer on its own thread,
 * polling its descriptor and calling service() until its destructor stops the thread. Stale
 * sockets, plain files and names a node uses before it listens are placed next to live nodes to
 * check what is listed, removed or left alone.
 */
#include "door/monitor_command.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/monitor_server.h"
#include "testing/fakes.h"
#include "testing/monitor_peer.h"

namespace quill {
namespace {

using testing::TempDir;

// A node in another thread: its monitor socket served as the door's wait serves it.
class RunningNode {
public:
    // Members start in declaration order, so console_ and status_ exist before Listen takes the
    // console and the status callback. The thread starts only when Listen succeeded, which
    // running() reports.
    RunningNode(const std::string& path, MonitorStatus status)
        : status_(std::move(status)), server_(MonitorServer::Listen(console_, path, [this] { return status_; })) {
        if (server_) thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined in the destructor body, so it stops before server_ and the other
    // members it uses are destroyed.
    ~RunningNode() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool running() const { return server_ != nullptr; }

private:
    void serve() {
        while (!stop_) {
            // poll waits at most 20 ms, and service() runs either way, so stop_ is checked at
            // least every 20 ms.
            pollfd p{server_->pollFd(), POLLIN, 0};
            ::poll(&p, 1, 20);
            server_->service();
        }
    }
    Console console_;
    MonitorStatus status_;
    std::unique_ptr<MonitorServer> server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(MonitorList, FormatsOneLinePerNode) {
    EXPECT_EQ(FormatNodeList({}), "No nodes are running.\n");
    // Four listings: one answering, one whose caller has a code page 437 byte, one not answering
    // (status left empty), and one foreign.
    std::vector<NodeListing> nodes(4);
    nodes[0].node = "2";
    nodes[0].status = MonitorStatus{"2", "ADA QUILL", 42, "table"};
    nodes[1].node = "10";
    // The caller is five bytes and becomes six bytes of UTF-8. Padding still counts five columns,
    // so the minutes stay right-aligned.
    nodes[1].status = MonitorStatus{"10", "\x8e" "BERG", 5, "chat"};  // code page 437 shown as UTF-8
    nodes[2].node = "11";
    nodes[3].node = "12";
    nodes[3].foreign = true;
    // Node padded to 8 columns plus a blank, caller to 32 plus a blank, minutes right-aligned in
    // 8, then two blanks and the place.
    EXPECT_EQ(FormatNodeList(nodes),
              "Node     Caller                            Minutes  Where\n"
              "2        ADA QUILL                              42  table\n"
              "10       \xc3\x84" "BERG                                   5  chat\n"
              "11       (not answering)\n"
              "12       (another user's node)\n");
}

TEST(MonitorList, ListsRunningNodesInOrderAndRemovesStaleSockets) {
    TempDir dir;
    // The nodes are created as 10 and then 2, so the expected order "2", "10" comes from the
    // numeric sort.
    RunningNode ten(dir.file("QUILL-DR.MON10"), {"10", "BASIL THORNE", 7, "menu"});
    RunningNode two(dir.file("QUILL-DR.MON2"), {"2", "ADA QUILL", 42, "table"});
    ASSERT_TRUE(ten.running() && two.running());
    // Beside the two live nodes: a stale socket, a plain file, a name the canonical check rejects,
    // and a file without the ".MON" prefix.
    ASSERT_TRUE(testing::LeaveStaleSocket(dir.file("QUILL-DR.MON3")));
    dir.write("QUILL-DR.MON4", "not a socket");
    dir.write("QUILL-DR.MON5.123.new", "");  // a node's name before it listens
    dir.write("QUILL-DR.DAT", "");

    std::vector<std::string> removed;
    const std::vector<NodeListing> nodes = ListNodes(dir.path(), "QUILL-DR", removed);
    // Only the two live sockets are listed. MON3 is removed, MON4 is no socket, "5.123.new" is no
    // canonical name, and DAT lacks the prefix.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].node, "2");
    EXPECT_EQ(nodes[0].status, (MonitorStatus{"2", "ADA QUILL", 42, "table"}));
    EXPECT_EQ(nodes[1].node, "10");
    EXPECT_EQ(nodes[1].status, (MonitorStatus{"10", "BASIL THORNE", 7, "menu"}));
    EXPECT_EQ(removed, std::vector<std::string>{"3"});
    EXPECT_FALSE(dir.exists("QUILL-DR.MON3"));
    // A plain file in the socket's place is left as it was.
    EXPECT_EQ(dir.read("QUILL-DR.MON4"), "not a socket");
}

TEST(MonitorCommand, TheListAndTheOneLineErrorsOfWatching) {
    TempDir dir;
    std::ostringstream out, err;
    // An empty directory lists no nodes, writes nothing to `err` and exits with 0.
    EXPECT_EQ(RunMonitorCommand(dir.path(), "QUILL-DR", "", out, err), 0);
    EXPECT_EQ(out.str(), "No nodes are running.\n");
    EXPECT_EQ(err.str(), "");

    ASSERT_TRUE(testing::LeaveStaleSocket(dir.file("QUILL-DR.MON3")));
    dir.write("QUILL-DR.MON4", "x");
    struct Case {
        const char* node;
        std::string error;
    };
    // "7" has no socket. "03" is canonicalised to "3" and finds the stale socket. "4" is a plain
    // file, so its full path appears in the message.
    const Case cases[] = {
        {"7", "quill-dr: node 7 is not running\n"},
        {"03", "quill-dr: node 3 is not running (the socket it left was removed)\n"},
        {"4", "quill-dr: " + dir.file("QUILL-DR.MON4") + " is no monitor socket\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream o, e;
        EXPECT_EQ(RunMonitorCommand(dir.path(), "QUILL-DR", c.node, o, e), 1) << c.node;
        EXPECT_EQ(e.str(), c.error);
        EXPECT_EQ(o.str(), "");
    }
    // The "03" case removed the stale socket.
    EXPECT_FALSE(dir.exists("QUILL-DR.MON3"));

    // Watching needs a terminal: the test's standard input is none.
    if (::isatty(STDIN_FILENO)) GTEST_SKIP() << "run with a terminal on standard input";
    // A live node still fails the terminal check, which comes before any connection is made.
    RunningNode one(dir.file("QUILL-DR.MON1"), {"1", "ADA QUILL", 42, "table"});
    std::ostringstream o, e;
    EXPECT_EQ(RunMonitorCommand(dir.path(), "QUILL-DR", "1", o, e), 1);
    EXPECT_EQ(e.str(), "quill-dr: MONITOR 1 needs a terminal\n");
}

}  // namespace
}  // namespace quill
