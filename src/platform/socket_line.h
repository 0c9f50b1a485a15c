// The caller on a connected TCP socket: one the BBS hands over by descriptor, or one the door
// connects itself to a port on which the BBS carries the caller; with TELNET when the stream
// still carries its commands.
#pragma once
#include <chrono>
#include <string>

#include "platform/descriptor_io.h"
#include "platform/line.h"
#include "platform/telnet.h"

namespace quill {

// True when `fd` is an open socket.
bool IsSocketDescriptor(int fd);

class SocketLine : public Line {
public:
    // An inherited socket. Throws RunTimeError(57) when `fd` is not an open socket.
    SocketLine(int fd, bool telnet);
    // Connects to `host`:`port` within five seconds; throws RunTimeError(57) when it cannot.
    SocketLine(const std::string& host, int port, bool telnet);
    ~SocketLine() override;
    SocketLine(const SocketLine&) = delete;
    SocketLine& operator=(const SocketLine&) = delete;

    int pollFd() const override { return fd_ < 0 || gone_ ? -1 : fd_; }
    void send(std::string_view bytes) override;
    std::string receive() override;
    bool hungUp() override;
    void close() override;

    void setStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }

private:
    void sendRaw(std::string_view bytes);

    int fd_ = -1;
    bool telnet_;
    TelnetFilter filter_;
    bool gone_ = false;
    std::chrono::milliseconds stallLimit_ = kDefaultStallLimit;
};

}  // namespace quill
