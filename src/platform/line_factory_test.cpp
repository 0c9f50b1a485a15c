/*
 * Tests OpenLine for each kind of LineRequest, using a pty, a socket pair, a pipe, a loopback
 * listener and a missing device path. The StandardIo case swaps the process's own descriptors 0
 * and 1 for the length of a scope. Errors are read back through OpenError as RunTimeError numbers.
 */
#include "platform/line_factory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "common/errors.h"
#include "testing/descriptors.h"

namespace quill {
namespace {

using testing::ReadBytes;

// Puts `fd` in place of standard input and output for its lifetime (-1: closes them).
class StandardIoAs {
public:
    // Both originals are duplicated first so the destructor can put them back even when the
    // constructor closes 0 and 1.
    explicit StandardIoAs(int fd) : in_(::dup(0)), out_(::dup(1)) {
        if (fd >= 0) {
            ::dup2(fd, 0);
            ::dup2(fd, 1);
        } else {
            ::close(0);
            ::close(1);
        }
    }
    ~StandardIoAs() {
        ::dup2(in_, 0);
        ::dup2(out_, 1);
        ::close(in_);
        ::close(out_);
    }

private:
    int in_, out_;
};

// Returns 0 when the line opens (the line is dropped at once), else the RunTimeError's number; any
// other exception passes through.
int OpenError(const LineRequest& r) {
    try {
        OpenLine(r);
        return 0;
    } catch (const RunTimeError& e) {
        return e.number;
    }
}

TEST(OpenLine, StandardIoWhenBothDescriptorsAreOpen) {
    int caller = -1, door = -1;
    ASSERT_EQ(::openpty(&caller, &door, nullptr, nullptr, nullptr), 0);
    LineRequest r;
    r.kind = LineRequest::Kind::StandardIo;
    // Results are kept in flags and checked only after the scopes, so that gtest's messages go to
    // the real standard output and not into the pty or a closed descriptor.
    bool opened = false, sent = false, noneWhenClosed = false;
    {
        StandardIoAs swap(door);
        std::unique_ptr<Line> line = OpenLine(r);
        opened = line != nullptr;
        if (line) {
            line->send("menu");
            sent = ReadBytes(caller, 4) == "menu";
        }
    }
    {
        // With 0 and 1 closed, DescriptorOpen fails and OpenLine returns null instead of throwing.
        StandardIoAs swap(-1);
        noneWhenClosed = OpenLine(r) == nullptr;
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(noneWhenClosed);
    ::close(caller);
    ::close(door);
}

TEST(OpenLine, InheritedSocket) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    LineRequest r;
    r.kind = LineRequest::Kind::Socket;
    r.handle = fds[0];
    r.telnet = true;
    std::unique_ptr<Line> line = OpenLine(r);
    ASSERT_NE(line, nullptr);
    line->send("\xff");
    EXPECT_EQ(ReadBytes(fds[1], 11), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xff");  // TELNET on
    line.reset();
    ::close(fds[1]);

    // A pipe is no socket, so OpenLine must refuse it with the line I/O error.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    r.handle = p[0];
    EXPECT_EQ(OpenError(r), kErrLineIO);
    ::close(p[0]);
    ::close(p[1]);
}

TEST(OpenLine, ConnectsToThisMachineByDefault) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Left at port 0 so bind picks a free port; getsockname then reads back the one chosen.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), len), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    // host stays empty, so OpenLine falls back to its default host, the loopback address the
    // listener is bound to.
    LineRequest r;
    r.kind = LineRequest::Kind::Connect;
    r.port = ntohs(a.sin_port);
    std::unique_ptr<Line> line = OpenLine(r);
    ASSERT_NE(line, nullptr);
    int caller = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(caller, 0);
    line->send("hi");
    EXPECT_EQ(ReadBytes(caller, 2), "hi");
    ::close(caller);
    ::close(listener);
}

TEST(OpenLine, SerialDeviceMissing) {
    LineRequest r;
    r.kind = LineRequest::Kind::Serial;
    r.device = "/dev/ttyQuillNone";
    EXPECT_EQ(OpenError(r), kErrFileNotFound);
}

}  // namespace
}  // namespace quill
