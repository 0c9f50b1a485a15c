/*
 * Exercises SocketLine on two kinds of connection: a socket pair whose door end stands for a
 * descriptor the BBS hands over, and a loopback TCP listener the line connects to itself. Each
 * test writes on one end and reads on the other through the testing helpers, then checks the
 * bytes, the TELNET negotiation and hang-up detection, seen as hungUp() turning true and pollFd()
 * turning -1. OpenError and ConnectError turn a constructor's RunTimeError into its number, or 0
 * when the line opens. The hang-up signal test sets process-wide state and clears it again before
 * it ends.
 */
#include "platform/socket_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "platform/signals.h"
#include "testing/descriptors.h"

namespace quill {
namespace {

using testing::ReadBytes;
using testing::ReceiveBytes;
using testing::WriteBytes;
using namespace std::string_literals;

// Both ends of a connected stream socket; closed at the end unless taken.
struct SocketPair {
    // door is the end the line gets, caller stands for the remote caller; -1 marks an end already
    // closed or given away, so the destructor skips it.
    int door = -1, caller = -1;
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        door = fds[0];
        caller = fds[1];
    }
    ~SocketPair() {
        if (door >= 0) ::close(door);
        if (caller >= 0) ::close(caller);
    }
    // std::exchange returns the descriptor and leaves -1, so this pair no longer closes it.
    int takeDoor() { return std::exchange(door, -1); }
};

// A TCP listener on 127.0.0.1 at a port the system picked.
struct Listener {
    int fd = -1;
    int port = 0;
    // Binding with port 0 lets the system pick a free port; getsockname then reads back which one
    // was picked.
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("listener");
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    int accept() const { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

// The line is destroyed at once when it opens, so a 0 result leaves nothing behind.
int OpenError(int fd) {
    try {
        SocketLine line(fd, false);
        return 0;
    } catch (const RunTimeError& e) {
        return e.number;
    }
}

int ConnectError(const std::string& host, int port) {
    try {
        SocketLine line(host, port, false);
        return 0;
    } catch (const RunTimeError& e) {
        return e.number;
    }
}

TEST(SocketLine, BytesPassUnchangedBothWays) {
    SocketPair p;
    SocketLine line(p.door, false);
    // The s suffix keeps the embedded NUL; without TELNET a 0xff byte is sent as it is, not
    // doubled.
    const std::string out = "Hello\r\n\xff\x80\0end"s;
    line.send(out);
    EXPECT_EQ(ReadBytes(p.caller, out.size()), out);
    const std::string in = "keys\r\0\xff\xff\x1b[A"s;
    WriteBytes(p.caller, in);
    EXPECT_EQ(ReceiveBytes(line, in.size()), in);
    EXPECT_EQ(line.receive(), "");  // nothing more waits, and it does not block
    EXPECT_FALSE(line.hungUp());
    EXPECT_EQ(line.pollFd(), p.door);
}

// The nine bytes checked first are the three commands the filter announces as soon as the line is
// made.
TEST(SocketLine, TelnetIsTakenOutAndAnswered) {
    SocketPair p;
    SocketLine line(p.door, true);
    // The door says first that it echoes and wants no go-ahead, so a client leaves line mode.
    EXPECT_EQ(ReadBytes(p.caller, 9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03");
    line.send("a\xff" "b");
    // Under TELNET a data byte 0xff is doubled on the way out, so three bytes become four.
    EXPECT_EQ(ReadBytes(p.caller, 4), "a\xff\xff" "b");
    // The client's confirmation (DO ECHO) gets no answer; an option it asks for is refused.
    WriteBytes(p.caller, "x\xff\xfd\x01y\r\0z\xff\xff\xff\xfd\x18"s);
    // The command is taken out, CR NUL becomes CR, and the doubled 0xff becomes one data byte,
    // which leaves five bytes from fourteen.
    EXPECT_EQ(ReceiveBytes(line, 4), "xy\rz\xff");
    EXPECT_EQ(ReadBytes(p.caller, 3), "\xff\xfc\x18");  // WONT TERMINAL-TYPE
}

TEST(SocketLine, LargeSendArrivesWhole) {
    SocketPair p;
    SocketLine line(p.door, false);
    std::string out;
    // One MiB is more than the socket buffer holds, so the reader thread must drain it while send
    // runs; without it the send would stall and the line would count the caller as gone.
    for (int i = 0; i < 1 << 20; ++i) out += static_cast<char>(i * 7 % 251);
    std::string got;
    std::thread reader([&] { got = ReadBytes(p.caller, out.size()); });
    line.send(out);
    reader.join();
    EXPECT_EQ(got, out);
    EXPECT_FALSE(line.hungUp());
}

TEST(SocketLine, CallerLeavingIsAHangUp) {
    struct Case {
        const char* name;
        bool closes;  // else it only shuts down its sending side
    };
    // A full close and a half close (SHUT_WR) both leave the door's end at end of input.
    for (const Case& c : {Case{"closes", true}, Case{"shuts down sending", false}}) {
        SocketPair p;
        SocketLine line(p.door, false);
        if (c.closes) {
            ::close(std::exchange(p.caller, -1));
        } else {
            ::shutdown(p.caller, SHUT_WR);
        }
        EXPECT_TRUE(line.hungUp()) << c.name;
        EXPECT_EQ(line.receive(), "") << c.name;
        EXPECT_EQ(line.pollFd(), -1) << c.name;
        // Once gone, send returns without writing, so this must neither block nor fail.
        line.send("dropped quietly");
    }
    // Seen while reading, before anybody asks.
    SocketPair p;
    SocketLine line(p.door, false);
    // Bytes written before the close still arrive; the end of input is then found by receive
    // itself.
    WriteBytes(p.caller, "bye");
    ::close(std::exchange(p.caller, -1));
    EXPECT_EQ(ReceiveBytes(line, 3), "bye");
    EXPECT_EQ(line.receive(), "");
    EXPECT_TRUE(line.hungUp());
}

TEST(SocketLine, AFailedSendIsAHangUp) {
    SocketPair p;
    SocketLine line(p.door, false);
    ::close(std::exchange(p.caller, -1));
    line.send("nobody there");  // EPIPE, without a SIGPIPE
    EXPECT_EQ(line.pollFd(), -1);  // the send itself found the caller gone
    EXPECT_TRUE(line.hungUp());
}

TEST(SocketLine, ACallerWhoStopsReadingCountsAsGone) {
    SocketPair p;
    SocketLine line(p.door, false);
    // Nobody reads the 8 MiB, so after 100 ms without progress the write gives up and marks the
    // line gone.
    line.setStallLimit(std::chrono::milliseconds(100));
    line.send(std::string(8 << 20, 'x'));
    EXPECT_EQ(line.pollFd(), -1);
    EXPECT_TRUE(line.hungUp());
}

TEST(SocketLine, AHangUpSignalEndsTheWaitForASlowCaller) {
    SocketPair p;
    SocketLine line(p.door, false);
    line.setStallLimit(std::chrono::seconds(30));
    // The flag is process-wide: hungUp reports it although the socket is fine, and it is cleared
    // afterwards so later tests start without it.
    RequestHangupForTest(true);
    line.send(std::string(8 << 20, 'x'));  // returns once the socket is full
    EXPECT_TRUE(line.hungUp());
    RequestHangupForTest(false);
    EXPECT_FALSE(line.hungUp());  // the connection itself is still there
}

TEST(SocketLine, CloseLeavesTheConnectionToTheBbs) {
    SocketPair p;
    // The dup stands for the BBS's own reference, which must keep working after the line closes
    // its copy.
    int bbs = ::dup(p.door);
    {
        SocketLine line(p.takeDoor(), false);
        line.close();
        // A second close does nothing, as the descriptor is already -1.
        line.close();
        EXPECT_EQ(line.pollFd(), -1);
    }
    WriteBytes(p.caller, "still here");
    EXPECT_EQ(ReadBytes(bbs, 10), "still here");
    WriteBytes(bbs, "back");
    EXPECT_EQ(ReadBytes(p.caller, 4), "back");
    ::close(bbs);
}

TEST(SocketLine, OnlyAnOpenSocketIsAccepted) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Duplicating and then closing yields a descriptor number that is known to be closed.
    int closedFd = ::dup(pipeFds[0]);
    ::close(closedFd);
    char fileName[] = "/tmp/socket_line_testXXXXXX";
    // Unlinking right away leaves an open regular file with no name to clean up.
    int fileFd = ::mkstemp(fileName);
    ::unlink(fileName);
    struct Case {
        const char* name;
        int fd;
    };
    const Case cases[] = {
        {"pipe", pipeFds[0]}, {"closed descriptor", closedFd}, {"regular file", fileFd}, {"no descriptor", -1}};
    for (const auto& c : cases) EXPECT_EQ(OpenError(c.fd), kErrLineIO) << c.name;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(fileFd);
}

TEST(SocketLine, ConnectsToALocalPort) {
    Listener l;
    SocketLine line("127.0.0.1", l.port, true);
    int caller = l.accept();
    ASSERT_GE(caller, 0);
    line.send("menu\xff");
    // Fifteen bytes: nine announced, four of "menu", and two for the doubled 0xff.
    EXPECT_EQ(ReadBytes(caller, 15), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03menu\xff\xff");
    WriteBytes(caller, "\xff\xfb\x1fq");
    EXPECT_EQ(ReceiveBytes(line, 1), "q");
    EXPECT_EQ(ReadBytes(caller, 3), "\xff\xfe\x1f");  // DONT NAWS
    line.close();
    // The door connected this socket itself, so closing it ends the TCP connection and the read
    // finds no bytes.
    EXPECT_EQ(ReadBytes(caller, 1, 2000), "");  // the door's own connection ends with it
    ::close(caller);
}

TEST(SocketLine, TcpCallerLeavingIsAHangUp) {
    struct Case {
        const char* name;
        bool reset;
    };
    for (const Case& c : {Case{"closes", false}, Case{"resets", true}}) {
        Listener l;
        SocketLine line("127.0.0.1", l.port, false);
        int caller = l.accept();
        ASSERT_GE(caller, 0);
        if (c.reset) {
            // Linger on with a zero timeout makes close send a reset instead of an orderly end;
            // either way the line's descriptor must turn readable within five seconds.
            linger lg{1, 0};
            ::setsockopt(caller, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        }
        ::close(caller);
        pollfd w{line.pollFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&w, 1, 5000), 1) << c.name;
        EXPECT_EQ(line.receive(), "") << c.name;
        EXPECT_TRUE(line.hungUp()) << c.name;
    }
}

TEST(SocketLine, ConnectFailuresAreLineErrors) {
    // Once the listener is destroyed its port is free, so connecting there is refused.
    int freePort;
    {
        Listener l;
        freePort = l.port;
    }  // nothing listens there now
    EXPECT_EQ(ConnectError("127.0.0.1", freePort), kErrLineIO);
    // Ports 0 and 70000 fail the range check before any address is tried.
    EXPECT_EQ(ConnectError("127.0.0.1", 0), kErrLineIO);
    EXPECT_EQ(ConnectError("127.0.0.1", 70000), kErrLineIO);
    // Host names other than localhost are not looked up.
    Listener l;
    // The name is not numeric, so there is no address to try and the constructor throws.
    EXPECT_EQ(ConnectError("bbs.example.org", l.port), kErrLineIO);
}

// An address as text ("127.0.0.1:2323", "[::1]:2323").
std::string AddressText(const SocketAddress& a) {
    char text[INET6_ADDRSTRLEN] = {};
    // The length check keeps the cast to the matching sockaddr type within what was stored.
    if (a.address.ss_family == AF_INET && a.length == sizeof(sockaddr_in)) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a.address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    if (a.address.ss_family == AF_INET6 && a.length == sizeof(sockaddr_in6)) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a.address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return "?";
}

TEST(SocketLine, HostsAreNumericAddressesOrLocalhost) {
    struct Case {
        const char* host;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"127.0.0.1", {"127.0.0.1:2323"}},
        {"10.1.2.3", {"10.1.2.3:2323"}},
        {"::1", {"[::1]:2323"}},
        {"[::1]", {"[::1]:2323"}},
        {"FE80::1", {"[fe80::1]:2323"}},
        {"localhost", {"127.0.0.1:2323", "[::1]:2323"}},
        {"LOCALHOST", {"127.0.0.1:2323", "[::1]:2323"}},
        {"bbs.example.org", {}},
        {"localhost.", {}},
        {"[127.0.0.1]", {}},
        {"127.0.0.256", {}},
        {"[]", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const SocketAddress& a : NumericAddresses(c.host, 2323)) got.push_back(AddressText(a));
        EXPECT_EQ(got, c.addresses) << c.host;
    }
}

TEST(SocketLine, ConnectsToLocalhostWithoutANameService) {
    Listener l;  // on 127.0.0.1, the first address localhost stands for
    SocketLine line("localhost", l.port, false);
    int caller = l.accept();
    ASSERT_GE(caller, 0);
    line.send("hello");
    EXPECT_EQ(ReadBytes(caller, 5), "hello");
    ::close(caller);
}

}  // namespace
}  // namespace quill
