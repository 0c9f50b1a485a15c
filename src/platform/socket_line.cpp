#include "platform/socket_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/errors.h"
#include "platform/signals.h"

namespace quill {
namespace {

constexpr std::chrono::milliseconds kConnectLimit{5000};

// One address within what is left of the time limit; the descriptor or -1.
int ConnectOne(const addrinfo& a, std::chrono::steady_clock::time_point deadline) {
    int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
    if (fd < 0) return -1;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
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

}  // namespace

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
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        throw RunTimeErrorAt(kErrLineIO, host + ":" + std::to_string(port));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) fd_ = ConnectOne(*a, deadline);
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
