/*
 * Tests SerialLine on a virtual cable of two pseudo-terminals joined by a socat child process. It
 * checks the raw settings while the port is open and the BBS's settings restored after, bytes
 * passing both ways, a hang-up on a lost cable or a stalled caller, and the door's error numbers
 * for failed opens. SerialDevicePath is checked against a fake tty folder built in a temporary
 * directory.
 */
#include "platform/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/errors.h"
#include "testing/descriptors.h"

namespace quill {
namespace {

using testing::ReadBytes;
using testing::ReceiveBytes;
using testing::WriteBytes;
using namespace std::string_literals;
namespace fs = std::filesystem;

// A fresh folder, removed at the end.
struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/serial_line_testXXXXXX";
        // mkdtemp replaces the XXXXXX in the writable array and creates the folder.
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        path = name;
    }
    ~Folder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void write(const std::string& name, const std::string& text) const {
        // Parent folders first, so names such as "ttyS0/port" can be written in one call.
        fs::create_directories(fs::path(path + "/" + name).parent_path());
        std::ofstream(path + "/" + name) << text;
    }
};

// A virtual serial cable: two pseudo-terminals joined by socat, named A (the door's port) and
// B (the caller's end, opened raw here).
class Cable : public ::testing::Test {
protected:
    void SetUp() override {
        portA = dir.path + "/A";
        portB = dir.path + "/B";
        socat = ::fork();
        ASSERT_GE(socat, 0);
        if (socat == 0) {
            // link= makes socat place symbolic links to its two pseudo-terminals at portA and
            // portB; if exec fails the child exits with 127, which the wait loop below notices.
            std::string a = "pty,raw,echo=0,link=" + portA, b = "pty,raw,echo=0,link=" + portB;
            ::execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The links appear only once socat runs, so this polls every 5 ms; waitpid with WNOHANG
        // returns 0 while socat is still running, so an early exit or ten seconds without links
        // fails the setup.
        while (!(fs::exists(portA) && fs::exists(portB))) {
            int status = 0;
            ASSERT_EQ(::waitpid(socat, &status, WNOHANG), 0) << "socat did not start";
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "socat made no links";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        caller = ::open(portB.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(caller, 0);
        // The caller's end is made raw, so bytes arrive and leave it untranslated.
        termios t{};
        ::tcgetattr(caller, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(caller, TCSANOW, &t);
    }
    void TearDown() override {
        if (caller >= 0) ::close(caller);
        stopSocat();
    }
    void stopSocat() {
        // socat is -1 after a stop, so TearDown after a test's own stopSocat does nothing twice.
        if (socat > 0) {
            ::kill(socat, SIGKILL);  // also when a test left it stopped
            ::waitpid(socat, nullptr, 0);
            socat = -1;
        }
    }

    Folder dir;
    std::string portA, portB;
    pid_t socat = -1;
    int caller = -1;
};

termios Attributes(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) throw std::runtime_error("tcgetattr");
    return t;
}

// Compares the flag words, control characters and speeds one by one, not the whole struct, whose
// other fields may differ.
bool SameAttributes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(Cable, PortSettingsWhileOpenAndRestoredAfter) {
    // The BBS's settings: cooked, 7 bits even parity, two stop bits, 2400 bit/s, HUPCL on.
    int bbs = ::open(portA.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(bbs, 0);
    termios set = Attributes(bbs);
    // The BBS sets CLOCAL; the door must clear it while open and restore it at close.
    set.c_cflag = (set.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB | HUPCL | CLOCAL;
    set.c_lflag |= ICANON | ECHO;
    set.c_oflag |= OPOST;
    cfsetispeed(&set, B2400);
    cfsetospeed(&set, B2400);
    ASSERT_EQ(::tcsetattr(bbs, TCSANOW, &set), 0);
    const termios before = Attributes(bbs);
    {
        SerialLine line(portA);
        // Read through the BBS's own descriptor, since both descriptors refer to the same port.
        termios open = Attributes(bbs);
        EXPECT_FALSE(open.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
        EXPECT_FALSE(open.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
        EXPECT_FALSE(open.c_oflag & OPOST);
        EXPECT_EQ(open.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
        EXPECT_TRUE(open.c_cflag & CRTSCTS);
        EXPECT_FALSE(open.c_cflag & CLOCAL);
        const tcflag_t framing = CSIZE | PARENB | CSTOPB | HUPCL;
        EXPECT_EQ(open.c_cflag & framing, before.c_cflag & framing);
        EXPECT_EQ(cfgetospeed(&open), cfgetospeed(&before));
        EXPECT_EQ(cfgetispeed(&open), cfgetispeed(&before));
        // Restored at close; the destructor's later close finds fd_ at -1 and changes nothing, as
        // the check after the block shows.
        line.close();
        EXPECT_TRUE(SameAttributes(Attributes(bbs), before));
    }
    EXPECT_TRUE(SameAttributes(Attributes(bbs), before));
    ::close(bbs);
}

TEST_F(Cable, BytesPassBothWaysWithoutFlowControlCharacters) {
    SerialLine line(portA);
    // The s suffix keeps the NUL and the bytes after it in the string.
    const std::string out = "Welcome\r\n\xff\x80\0\x1b[1;33m"s;
    line.send(out);
    EXPECT_EQ(ReadBytes(caller, out.size()), out);
    // XOFF and XON from the caller pause and resume sending; the game never sees them.
    WriteBytes(caller, "a\x13" "b\x11" "c\r\x03\xfe"s);
    EXPECT_EQ(ReceiveBytes(line, 5), "abc\r\x03\xfe");
    EXPECT_EQ(line.receive(), "");
    EXPECT_FALSE(line.hungUp());  // a pseudo-terminal has no carrier line: it counts as present
}

TEST_F(Cable, CableUnpluggedIsAHangUp) {
    SerialLine line(portA);
    ::close(std::exchange(caller, -1));
    stopSocat();
    EXPECT_TRUE(line.hungUp());
    // Once gone, receive returns nothing, pollFd gives -1 and send returns without writing or
    // throwing.
    EXPECT_EQ(line.receive(), "");
    EXPECT_EQ(line.pollFd(), -1);
    line.send("dropped quietly");
}

TEST_F(Cable, ACallerWhoStopsReadingCountsAsGone) {
    SerialLine line(portA);
    line.setStallLimit(std::chrono::milliseconds(100));
    ::kill(socat, SIGSTOP);  // the cable stops carrying bytes
    // With socat stopped nothing drains the pseudo-terminal, so a mebibyte fills its buffers and
    // the write stalls past the 100 ms limit, which marks the line gone.
    line.send(std::string(1 << 20, 'x'));
    EXPECT_TRUE(line.hungUp());
    ::kill(socat, SIGCONT);
}

TEST(SerialLine, OpenFailuresGiveTheDoorsErrorNumbers) {
    Folder dir;
    dir.write("plain.txt", "not a device");
    struct Case {
        const char* name;
        std::string device;
        int error;
    };
    // An empty or missing path fails open with ENOENT, giving kErrFileNotFound; a plain file opens
    // but is no terminal, giving kErrLineIO, as does /dev/null, which is a device but not a
    // terminal.
    const Case cases[] = {
        {"missing device", "/dev/ttyQuillNone", kErrFileNotFound},
        {"missing folder", dir.path + "/no/ttyS0", kErrFileNotFound},
        {"no device named", "", kErrFileNotFound},
        {"a plain file", dir.path + "/plain.txt", kErrLineIO},
        {"not a terminal", "/dev/null", kErrLineIO},
    };
    for (const auto& c : cases) {
        int error = 0;
        try {
            SerialLine line(c.device);
        } catch (const RunTimeError& e) {
            error = e.number;
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(SerialDevicePath, PortTextToDevice) {
    Folder sys;
    sys.write("ttyS0/port", "0x3F8\n");
    sys.write("ttyS1/port", "0x2F8\n");
    sys.write("ttyS5/port", "0x3E8\n");  // a board where the third port's UART is listed as ttyS5
    sys.write("ttyS7/port", "0xD000\n");
    sys.write("ttyUSB0/port", "0x2E8\n");  // not a ttyS device: never chosen for an address
    Folder empty;
    struct Case {
        std::string text;
        const std::string& sysDir;
        std::string device;
    };
    // "&HD000" reads as a negative 16-bit number, and adding 0x10000 restores 0xD000, found as
    // ttyS7; "1016" is 0x3F8 in decimal. With an empty or missing tty folder the standard
    // addresses decide. &H100 is neither listed nor standard, and "0", empty text, "COM1" and
    // "&HFFFFFFFFF" all give "".
    const Case cases[] = {
        {"1", sys.path, "/dev/ttyS0"},
        {"2", sys.path, "/dev/ttyS1"},
        {"3", sys.path, "/dev/ttyS2"},
        {"4", sys.path, "/dev/ttyS3"},
        {" 2 ", sys.path, "/dev/ttyS1"},
        {"/dev/ttyUSB0", sys.path, "/dev/ttyUSB0"},
        {"/dev/ttyACM1 ", sys.path, "/dev/ttyACM1"},
        {"&H3F8", sys.path, "/dev/ttyS0"},
        {"&h2f8", sys.path, "/dev/ttyS1"},
        {"&H3E8", sys.path, "/dev/ttyS5"},
        {"&H2E8", sys.path, "/dev/ttyS3"},  // not listed: the standard address
        {"&HD000", sys.path, "/dev/ttyS7"},
        {"1016", sys.path, "/dev/ttyS0"},  // the address written in decimal
        {"&H3F8", empty.path, "/dev/ttyS0"},
        {"&H2E8", empty.path, "/dev/ttyS3"},
        {"&H3F8", "/nonexistent/tty", "/dev/ttyS0"},
        {"&H100", sys.path, ""},
        {"0", sys.path, ""},
        {"", sys.path, ""},
        {"COM1", sys.path, ""},
        {"&HFFFFFFFFF", sys.path, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialDevicePath(c.text, c.sysDir), c.device) << c.text << " " << c.sysDir;
}

}  // namespace
}  // namespace quill
