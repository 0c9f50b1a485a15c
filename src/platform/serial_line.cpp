#include "platform/serial_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include "common/errors.h"
#include "common/number.h"
#include "platform/signals.h"

namespace quill {
namespace {

// The PC's four serial ports at their standard addresses, as Linux names them.
constexpr std::array<std::pair<long, const char*>, 4> kStandardPorts{{
    {0x3F8, "/dev/ttyS0"},
    {0x2F8, "/dev/ttyS1"},
    {0x3E8, "/dev/ttyS2"},
    {0x2E8, "/dev/ttyS3"},
}};

// The ttyS device the kernel lists at I/O port `address` ("0x3F8" in its `port` file).
std::string DeviceAtAddress(long address, const std::string& sysTtyDir) {
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(sysTtyDir.c_str()));
    if (dir) {
        while (dirent* e = ::readdir(dir.get())) {
            std::string name = e->d_name;
            if (name.rfind("ttyS", 0) != 0) continue;
            std::ifstream in(sysTtyDir + "/" + name + "/port");
            std::string text;
            if (!(in >> text)) continue;
            char* end = nullptr;
            long listed = std::strtol(text.c_str(), &end, 0);
            if (end != text.c_str() && *end == '\0' && listed == address) return "/dev/" + name;
        }
    }
    for (const auto& [standard, device] : kStandardPorts)
        if (standard == address) return device;
    return "";
}

}  // namespace

std::string SerialDevicePath(const std::string& portText, const std::string& sysTtyDir) {
    size_t first = portText.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    if (portText[first] == '/') return portText.substr(first, portText.find_last_not_of(" \t") - first + 1);
    long number = 0;
    try {
        number = ReadNumber(portText);
    } catch (const RunTimeError&) {
        return "";
    }
    if (number >= 1 && number <= 4) return kStandardPorts[static_cast<size_t>(number - 1)].second;
    // "&H3F8" reads as 1016, but four hex digits from 8000 up read as negative 16-bit numbers.
    if (number < 0) number += 0x10000;
    return number == 0 ? "" : DeviceAtAddress(number, sysTtyDir);
}

SerialLine::SerialLine(const std::string& device) {
    // O_NONBLOCK: do not wait for carrier while opening; the description is the door's own, so
    // it stays non-blocking and no read or write ever waits.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        int err = errno;
        throw RunTimeErrorAt(err == ENOENT || err == ENODEV || err == ENXIO ? kErrFileNotFound : kErrLineIO, device);
    }
    if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw RunTimeErrorAt(kErrLineIO, device);
    }
    termios raw = saved_;
    // Speed, character size, parity and stop bits stay as the BBS set them.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
    raw.c_iflag |= IXON | IXOFF;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CREAD | CRTSCTS;
    raw.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);  // a dropped carrier ends the session
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw RunTimeErrorAt(kErrLineIO, device);
    }
}

SerialLine::~SerialLine() { close(); }

void SerialLine::send(std::string_view bytes) {
    if (fd_ < 0 || gone_) return;
    if (WriteAll(fd_, bytes, WriteKind::NonBlocking, stallLimit_) == WriteResult::Gone) gone_ = true;
}

std::string SerialLine::receive() {
    std::string bytes;
    if (fd_ < 0 || gone_) return bytes;
    if (ReadWaiting(fd_, false, bytes) == ReadResult::Gone) gone_ = true;
    return bytes;
}

bool SerialLine::hungUp() {
    if (fd_ >= 0 && !gone_) {
        int lines = 0;
        // A device without modem lines (a pseudo-terminal) has no carrier to lose; its hang-up
        // shows in poll() and read() instead.
        if (::ioctl(fd_, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CAR)) gone_ = true;
        if (PollSaysHungUp(fd_, false)) gone_ = true;
    }
    return gone_ || HangupRequested();
}

void SerialLine::close() {
    if (fd_ < 0) return;
    // The settings go back exactly, HUPCL included. DTR drops at a close only when HUPCL is set
    // and no other descriptor holds the port; a BBS that keeps its caller holds the port open
    // (or has HUPCL off, or its own earlier close would have hung up), so DTR stays as it was.
    // Clearing HUPCL here instead would stop the BBS's own close from hanging up later.
    ::tcsetattr(fd_, TCSANOW, &saved_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace quill
