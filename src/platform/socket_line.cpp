#include "platform/socket_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/errors.h"
#include "common/text.h"
#include "platform/signals.h"

namespace quill {
namespace {

constexpr std::chrono::milliseconds kConnectLimit{5000};

// One address within what is left of the time limit; the descriptor or -1.
int ConnectOne(const SocketAddress& a, std::chrono::steady_clock::time_point deadline) {
    int fd = ::socket(a.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) return fd;
    if (errno == EINPROGRESS) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd, POLLOUT, 0};
            int rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc < 0 && errno == EINTR) continue;
            if (rc <= 0) break;
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
            break;
        }
    }
    ::close(fd);
    return -1;
}

bool AddIpv4(std::vector<SocketAddress>& out, const std::string& host, int port) {
    sockaddr_in a{};
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return false;
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    SocketAddress& added = out.emplace_back();
    std::memcpy(&added.address, &a, sizeof a);
    added.length = sizeof a;
    return true;
}

bool AddIpv6(std::vector<SocketAddress>& out, const std::string& host, int port) {
    sockaddr_in6 a{};
    if (::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr) != 1) return false;
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    SocketAddress& added = out.emplace_back();
    std::memcpy(&added.address, &a, sizeof a);
    added.length = sizeof a;
    return true;
}

}  // namespace

std::vector<SocketAddress> NumericAddresses(std::string_view host, int port) {
    std::vector<SocketAddress> out;
    // The door connects to the BBS on its own machine. Names are not looked up: the name service
    // would tie a statically linked door to the C library of the machine it was built on.
    if (UpperCase(std::string(host)) == "LOCALHOST") {
        AddIpv4(out, "127.0.0.1", port);
        AddIpv6(out, "::1", port);
    } else if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        AddIpv6(out, std::string(host.substr(1, host.size() - 2)), port);
    } else if (!AddIpv4(out, std::string(host), port)) {
        AddIpv6(out, std::string(host), port);
    }
    return out;
}

bool IsSocketDescriptor(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

SocketLine::SocketLine(int fd, bool telnet) : telnet_(telnet) {
    if (!IsSocketDescriptor(fd)) throw RunTimeErrorAt(kErrLineIO, "socket " + std::to_string(fd));
    // Not ours to close before the end: close() only drops the door's own descriptor.
    fd_ = fd;
    if (telnet_) sendRaw(filter_.announce());
}

SocketLine::SocketLine(const std::string& host, int port, bool telnet) : telnet_(telnet) {
    if (port < 1 || port > 65535) throw RunTimeErrorAt(kErrLineIO, host + ":" + std::to_string(port));
    const std::vector<SocketAddress> addresses = NumericAddresses(host, port);
    auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
    for (size_t i = 0; i < addresses.size() && fd_ < 0; ++i) fd_ = ConnectOne(addresses[i], deadline);
    if (fd_ < 0) throw RunTimeErrorAt(kErrLineIO, host + ":" + std::to_string(port));
    if (telnet_) sendRaw(filter_.announce());
}

SocketLine::~SocketLine() { close(); }

void SocketLine::sendRaw(std::string_view bytes) {
    if (fd_ < 0 || gone_) return;
    if (WriteAll(fd_, bytes, WriteKind::Socket, stallLimit_) == WriteResult::Gone) gone_ = true;
}

void SocketLine::send(std::string_view bytes) {
    if (telnet_) {
        sendRaw(TelnetFilter::output(bytes));
    } else {
        sendRaw(bytes);
    }
}

std::string SocketLine::receive() {
    std::string raw;
    if (fd_ < 0 || gone_) return raw;
    if (ReadWaiting(fd_, true, raw) == ReadResult::Gone) gone_ = true;
    if (!telnet_ || raw.empty()) return raw;
    std::string replies;
    std::string bytes = filter_.input(raw, replies);
    if (!replies.empty()) sendRaw(replies);
    return bytes;
}

bool SocketLine::hungUp() {
    if (fd_ >= 0 && !gone_ && PollSaysHungUp(fd_, true)) gone_ = true;
    return gone_ || HangupRequested();
}

void SocketLine::close() {
    if (fd_ < 0) return;
    // Never shutdown(): on a socket the BBS handed over, that would end the connection the BBS
    // carries on with after the door; close() only drops this process's reference.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace quill
