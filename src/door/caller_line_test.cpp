/*
 * Tests how the start-up line is chosen and opened, and how the drop file is found, using a
 * TestSession. Its fake line factory records each request, and setting stdioAnswers to false makes
 * it refuse standard input/output. ChooseLine is checked with a table that covers every branch in
 * priority order. OpenCallerLine is checked with the FOSSIL word answered and refused, and with
 * port 0.
 */
#include "door/caller_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/errors.h"
#include "door/command_line.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;
using Kind = LineRequest::Kind;

// Both ends of a connected socket pair, closed at the end.
struct SocketPair {
    // Starting at -1 means a failed socketpair leaves handles that the destructor's close calls
    // reject, instead of closing some other descriptor.
    int fd[2]{-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
    ~SocketPair() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
};

TEST(ChooseLine, CommandLineThenDropFileThenConfiguredPort) {
    // A real socket is needed because ChooseLine asks IsSocketDescriptor about the DOOR32.SYS
    // handle before it picks Socket.
    SocketPair pair;
    const int sock = pair.fd[0];
    struct Case {
        std::string tail;
        int16_t commType;
        int32_t handle;
        std::string portText;
        bool opens;
        Kind kind;
        int handleWanted;
        std::string device;
        bool telnet;
    };
    const std::string s = std::to_string(sock);
    // Rows run from highest to lowest priority. FOSSIL beats SOCKET=, and CONNECT= beats a type-2
    // handle. A type-2 handle of -1 or 0 means standard input/output, and type 0 counts only with
    // a real socket. Otherwise the port text decides: 2 is expected as /dev/ttyS1, a device path
    // is kept, and 0 or a non-number gives no line.
    const Case cases[] = {
        {"FOSSIL", -1, -1, "0", true, Kind::StandardIo, -1, "", false},  // port 0 included
        {"FOSSIL SOCKET=9", 2, 5, "1", true, Kind::StandardIo, -1, "", false},
        {"SOCKET=" + s + " TELNET", 1, -1, "1", true, Kind::Socket, sock, "", true},
        {"CONNECT=6000", 2, 5, "1", true, Kind::Connect, -1, "", false},
        {"", 2, sock, "1", true, Kind::Socket, sock, "", false},
        {"TELNET", 2, -1, "1", true, Kind::StandardIo, -1, "", true},  // telnet type, no socket
        {"", 2, 0, "1", true, Kind::StandardIo, -1, "", false},
        {"", 0, sock, "1", true, Kind::Socket, sock, "", false},        // type 0 with the caller's socket
        {"", 1, 7, "2", true, Kind::Serial, -1, "/dev/ttyS1", false},
        {"", -1, -1, "4", true, Kind::Serial, -1, "/dev/ttyS3", false},
        {"", -1, -1, "/dev/ttyUSB0", true, Kind::Serial, -1, "/dev/ttyUSB0", false},
        {"", -1, -1, "0", false, Kind::Serial, -1, "", false},
        {"", -1, -1, "COM", false, Kind::Serial, -1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail + " type " + std::to_string(c.commType) + " port " + c.portText);
        TestSession t;
        t.s.door.commandLine = ParseCommandTail(c.tail);
        t.s.door.door32CommType = c.commType;
        t.s.door.door32Handle = c.handle;
        t.s.door.portText = c.portText;
        auto r = ChooseLine(t.s.door);
        ASSERT_EQ(r.has_value(), c.opens);
        if (!r) continue;
        EXPECT_EQ(r->kind, c.kind);
        // The handle, the device and the address are each checked only for the kind that carries
        // them.
        if (c.kind == Kind::Socket) {
            EXPECT_EQ(r->handle, c.handleWanted);
        }
        if (c.kind == Kind::Serial) {
            EXPECT_EQ(r->device, c.device);
        }
        if (c.kind == Kind::Connect) {
            // CONNECT=6000 names no host, so the parser's default host is expected.
            EXPECT_EQ(r->host, "127.0.0.1");
            EXPECT_EQ(r->port, 6000);
        }
        EXPECT_EQ(r->telnet, c.telnet);
    }
}

TEST(OpenCallerLine, FossilAnsweredWhenTheCallerIsOnStandardIo) {
    TestSession t;
    t.s.door.localMode = false;
    t.s.door.commandLine = ParseCommandTail("FOSSIL");
    // Any nonzero useFossil takes the FOSSIL branch, and port 0 shows that the configured port
    // plays no part there.
    t.s.door.useFossil = -1;
    t.s.door.portText = "0";
    OpenCallerLine(t.s);
    EXPECT_EQ(t.s.door.useFossil, 0x1954);
    EXPECT_TRUE(t.s.door.portOpen);
    EXPECT_TRUE(t.line.opened);
    ASSERT_EQ(t.lineFactory.requests.size(), 1u);
    EXPECT_EQ(t.lineFactory.requests[0].kind, Kind::StandardIo);
    EXPECT_NE(t.row(1).find("Using Dectected Fossil..."), std::string::npos);
    EXPECT_TRUE(t.line.sent.empty());  // the note is the sysop's only
    // The session now talks through the opened line.
    t.s.platform.line->send("hello");
    EXPECT_EQ(t.line.sent, "hello");
}

TEST(OpenCallerLine, NoStandardIoIsTheFossilFailure) {
    TestSession t;
    t.s.door.localMode = false;
    t.s.door.commandLine = ParseCommandTail("FOSSIL");
    t.s.door.useFossil = -1;
    t.s.door.startupStage = 8;
    // The factory then returns no line, which is the FOSSIL failure path.
    t.lineFactory.stdioAnswers = false;
    try {
        OpenCallerLine(t.s);
        ADD_FAILURE() << "the door went on without a line";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, kErrFossil);
    }
    // The stage is reset before the throw, and portOpen stays false because the throw skips the
    // line that sets it.
    EXPECT_EQ(t.s.door.startupStage, 0);
    EXPECT_FALSE(t.s.door.portOpen);
    EXPECT_NE(t.row(1).find("Fossil Error #-1 / Shutting Down Door..."), std::string::npos) << t.row(1);
    EXPECT_NE(t.row(2).find("Try Door Using Standard COM Port Addressing..."), std::string::npos) << t.row(2);
}

TEST(OpenCallerLine, PortZeroOpensNothingButCountsAsOpen) {
    TestSession t;
    t.s.door.localMode = false;
    t.s.door.portText = "0";
    // Port 0 makes ChooseLine return nothing, so the factory is never called and only portOpen
    // changes.
    OpenCallerLine(t.s);
    EXPECT_TRUE(t.s.door.portOpen);
    EXPECT_TRUE(t.lineFactory.requests.empty());
    // The dereference relies on TestSession providing a line beforehand, which OpenCallerLine
    // leaves untouched when there is no request.
    EXPECT_FALSE(t.s.platform.line->hungUp());
}

TEST(ResolveDropFilePath, CommandLineWinsAndCaseOnDiskIsFound) {
    TestSession t;
    t.dir.write("door.sys", "COM1:\r\n");
    t.s.door.config.dropFileName = "DOOR.SYS";
    struct Case {
        std::string configured;  // dropFilePath from the configuration
        std::string given;       // from the command line
        std::string want;
    };
    const std::string d = t.dir.path();
    // The folder path d ends with a slash. The rows are: the configured path alone; a folder with
    // its slash and one without, each getting DOOR.SYS appended; a full path; and a name not on
    // disk, which comes back as given. Each upper-case DOOR.SYS finds door.sys.
    const Case cases[] = {
        {d + "DOOR.SYS", "", d + "door.sys"},
        {"/nowhere/DOOR.SYS", d, d + "door.sys"},
        {"/nowhere/DOOR.SYS", d.substr(0, d.size() - 1), d + "door.sys"},
        {"/nowhere/DOOR.SYS", d + "DOOR.SYS", d + "door.sys"},
        {d + "DOOR.SYS", d + "other.sys", d + "other.sys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured + " / " + c.given);
        t.s.door.dropFilePath = c.configured;
        t.s.door.commandLine.dropFile = c.given;
        EXPECT_EQ(ResolveDropFilePath(t.s.door), c.want);
    }
}

}  // namespace
}  // namespace quill
