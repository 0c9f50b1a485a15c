/*
 * Tests StdioLine over pseudo-terminals and pipes. While a line is open it must keep the terminal
 * raw, and close() or destruction must restore it. Bytes must pass unchanged both ways. End of
 * input, a failed write, a caller who stops reading and a hang-up request must all count as a
 * hang-up. Each test builds its own descriptors, and the Pty helper closes the ends it owns.
 */
#include "platform/stdio_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "platform/signals.h"
#include "testing/descriptors.h"

namespace quill {
namespace {

using testing::ReadBytes;
using testing::ReceiveBytes;
using testing::WriteBytes;
using namespace std::string_literals;

// A pseudo-terminal in its usual cooked mode: the door's end and the caller's end.
struct Pty {
    // openpty gives the caller the master end and the door the terminal end; -1 marks an end
    // already closed.
    int caller = -1, door = -1;
    Pty() {
        // Throwing here fails the test instead of letting it run on -1 descriptors.
        if (::openpty(&caller, &door, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    }
    ~Pty() {
        if (caller >= 0) ::close(caller);
        ::close(door);
    }
    // Closing the master end makes the terminal end report a hang-up; std::exchange leaves -1 so
    // the destructor does not close it again.
    void hangUp() { ::close(std::exchange(caller, -1)); }
};

termios Attributes(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) throw std::runtime_error("tcgetattr");
    return t;
}

// Only the flag words, control characters and speeds are compared, so other members termios may
// have do not affect the result.
bool SameAttributes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// The loop runs twice. With byClose, close() is called twice before destruction, so a second
// close() must do no harm. Without it, destruction alone must restore the attributes.
TEST(StdioLine, TerminalIsRawWhileOpenAndRestoredAfter) {
    Pty pty;
    const termios before = Attributes(pty.door);
    // The check below shows nothing unless the terminal starts out canonical.
    ASSERT_TRUE(before.c_lflag & ICANON);
    for (bool byClose : {true, false}) {
        {
            StdioLine line(pty.door, pty.door);
            termios raw = Attributes(pty.door);
            EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
            EXPECT_FALSE(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
            EXPECT_FALSE(raw.c_oflag & OPOST);
            // CSIZE bits equal to CS8 with PARENB clear mean eight data bits and no parity.
            EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
            // VMIN 1 with VTIME 0 means a read waits for at least one byte and has no timer.
            EXPECT_EQ(raw.c_cc[VMIN], 1);
            EXPECT_EQ(raw.c_cc[VTIME], 0);
            // Flow control is the BBS's to choose.
            EXPECT_EQ(raw.c_iflag & (IXON | IXOFF), before.c_iflag & (IXON | IXOFF));
            if (byClose) {
                line.close();
                EXPECT_TRUE(SameAttributes(Attributes(pty.door), before)) << "after close()";
                line.close();
            }
        }
        EXPECT_TRUE(SameAttributes(Attributes(pty.door), before)) << (byClose ? "close, then destroyed" : "destroyed");
    }
}

TEST(StdioLine, BytesPassUnchangedBothWays) {
    Pty pty;
    // Flow control is switched off first, so the Ctrl-Q and Ctrl-S bytes in the input below arrive
    // as data and are not taken by the terminal.
    termios noFlowControl = Attributes(pty.door);  // as a BBS may leave it
    noFlowControl.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    ASSERT_EQ(::tcsetattr(pty.door, TCSANOW, &noFlowControl), 0);
    StdioLine line(pty.door, pty.door);
    // The bare LF, CR LF, high bytes and an escape sequence must reach the caller exactly as sent,
    // with output processing off.
    const std::string out = "Line one\nline two\r\n\xff\x80\x1b[0m"s;
    line.send(out);
    EXPECT_EQ(ReadBytes(pty.caller, out.size()), out);  // no LF to CR LF
    // Each byte here is one that a cooked terminal would translate or act on.
    const std::string in = "a\r\x03\x1a\x1c\x7f\xff\x11\x13z"s;  // CR stays CR, Ctrl-C is no signal
    WriteBytes(pty.caller, in);
    EXPECT_EQ(ReceiveBytes(line, in.size()), in);
    // With nothing pending, receive() returns an empty string, and the next check shows this is
    // not a hang-up.
    EXPECT_EQ(line.receive(), "");
    EXPECT_FALSE(line.hungUp());
    EXPECT_EQ(line.pollFd(), pty.door);
}

TEST(StdioLine, LargeSendArrivesWhole) {
    Pty pty;
    StdioLine line(pty.door, pty.door);
    std::string out;
    // i * 7 % 251 cycles through 0 to 250, for example i = 36 gives 252 % 251 = 1, so a chunk
    // written twice or out of place shows in the comparison.
    for (int i = 0; i < 1 << 20; ++i) out += static_cast<char>(i * 7 % 251);
    std::string got;
    // The reader starts before send(), because 1 MiB is far more than a pseudo-terminal buffers
    // and send() could not finish with nobody reading.
    std::thread reader([&] { got = ReadBytes(pty.caller, out.size()); });
    line.send(out);
    reader.join();
    EXPECT_EQ(got, out);
}

// Two orders: in the first, hungUp() notices the hang-up before any I/O; in the second, a send()
// meets it first.
TEST(StdioLine, CallerHangingUpIsSeen) {
    {
        Pty pty;
        StdioLine line(pty.door, pty.door);
        pty.hangUp();
        EXPECT_TRUE(line.hungUp());
        EXPECT_EQ(line.pollFd(), -1);
        EXPECT_EQ(line.receive(), "");
        // Sending after a hang-up must return quietly.
        line.send("dropped quietly");
    }
    {
        Pty pty;
        StdioLine line(pty.door, pty.door);
        pty.hangUp();
        line.send("nobody reads this");
        EXPECT_EQ(line.pollFd(), -1);  // the write failed
    }
}

TEST(StdioLine, EndOfInputIsAHangUp) {
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    StdioLine line(in[0], out);
    WriteBytes(in[1], "last");
    ::close(in[1]);
    EXPECT_EQ(ReceiveBytes(line, 4), "last");
    EXPECT_EQ(line.receive(), "");
    EXPECT_TRUE(line.hungUp());
    ::close(in[0]);
    ::close(out);
}

// With SIGPIPE ignored, a write to a pipe whose read end is closed fails with EPIPE and does not
// end the process; the old handler is put back at the end.
TEST(StdioLine, AFailedWriteIsAHangUp) {
    auto previous = std::signal(SIGPIPE, SIG_IGN);  // as the door runs
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    StdioLine line(in, out[1]);
    ::close(out[0]);
    line.send("x");
    EXPECT_EQ(line.pollFd(), -1);
    EXPECT_TRUE(line.hungUp());
    ::close(out[1]);
    ::close(in);
    std::signal(SIGPIPE, previous);
}

TEST(StdioLine, ACallerWhoStopsReadingCountsAsGone) {
    Pty pty;
    StdioLine line(pty.door, pty.door);
    line.setStallLimit(std::chrono::milliseconds(100));
    // Nobody reads the caller's end, so the pseudo-terminal fills up and send() gives up after the
    // 100 ms stall limit.
    line.send(std::string(1 << 20, 'x'));  // nobody reads the caller's end
    EXPECT_TRUE(line.hungUp());
}

TEST(StdioLine, AHangUpSignalEndsTheWaitForASlowCaller) {
    Pty pty;
    StdioLine line(pty.door, pty.door);
    line.setStallLimit(std::chrono::seconds(30));
    // The pending hang-up request must end send() long before the 30 s stall limit.
    RequestHangupForTest(true);
    line.send(std::string(1 << 20, 'x'));
    EXPECT_TRUE(line.hungUp());
    RequestHangupForTest(false);
    // Once the request is cleared, hungUp() is false again, so the cut-short send() did not mark
    // the line as hung up.
    EXPECT_FALSE(line.hungUp());
}

}  // namespace
}  // namespace quill
