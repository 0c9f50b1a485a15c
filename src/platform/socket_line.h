// The caller on a connected TCP socket: one the BBS hands over by descriptor, or one the door
// connects itself to a port on which the BBS carries the caller; with TELNET when the stream
// still carries its commands.
#pragma once
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor_io.h"
#include "platform/line.h"
#include "platform/telnet.h"

namespace quill {

struct SocketAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// The addresses to try for `host`:`port`, found without a name service: a numeric IPv4 or IPv6
// address (IPv6 also in brackets), or "localhost" in any case (127.0.0.1, then ::1). Empty for any
// other host name.
std::vector<SocketAddress> NumericAddresses(std::string_view host, int port);

// True when `fd` is an open socket.
bool IsSocketDescriptor(int fd);

class SocketLine : public Line {
public:
    // An inherited socket. Throws RunTimeError(57) when `fd` is not an open socket.
    SocketLine(int fd, bool telnet);
    // Connects to `host`:`port` (see NumericAddresses) within five seconds; throws
    // RunTimeError(57) when it cannot.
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
