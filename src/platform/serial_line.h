// The caller on a serial port that the BBS has set up with its modem: the door keeps the port's
// speed and framing, adds flow control and raw mode, watches carrier-detect and gives the port
// back with its settings at the end.
#pragma once
#include <termios.h>

#include <chrono>
#include <string>

#include "platform/descriptor_io.h"
#include "platform/line.h"

namespace quill {

// The device for the configured port: "1" to "4" are /dev/ttyS0 to /dev/ttyS3; a path is
// itself; any other number is a UART base address ("&H3F8"), the ttyS device whose
// `sysTtyDir`/ttySN/port holds it, else the one at that standard address. "" when there is none
// (port 0, text that is not a number, an unknown address).
std::string SerialDevicePath(const std::string& portText, const std::string& sysTtyDir = "/sys/class/tty");

class SerialLine : public Line {
public:
    // Throws RunTimeError: 53 when the device does not exist, 57 when it cannot be opened or is
    // not a terminal.
    explicit SerialLine(const std::string& device);
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    int pollFd() const override { return fd_ < 0 || gone_ ? -1 : fd_; }
    void send(std::string_view bytes) override;
    std::string receive() override;
    bool hungUp() override;
    void close() override;

    void setStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }

private:
    int fd_ = -1;
    termios saved_{};
    bool gone_ = false;
    std::chrono::milliseconds stallLimit_ = kDefaultStallLimit;
};

}  // namespace quill
