/*
 * Gives a test the client end of a node's monitor socket. The constructor connects, and send and
 * its wrappers write one whole message without blocking. receive drains every message waiting now,
 * applying each to console and keeping it in messages. LeaveStaleSocket stands apart from the
 * class: it makes a bound socket file that nobody listens on.
 */
#include "testing/monitor_peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/monitor_protocol.h"
#include "platform/monitor_socket.h"

namespace quill::testing {

MonitorPeer::MonitorPeer(const std::string& path) : fd_(ConnectMonitorSocket(path)) {}

MonitorPeer::~MonitorPeer() { close(); }

void MonitorPeer::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool MonitorPeer::send(std::string_view message) {
    // Succeeds only when the whole message went out in one call; a would-block or short send
    // counts as failure, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    return fd_ >= 0 && ::send(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(message.size());
}

bool MonitorPeer::attach() { return send(kAskAttach); }

bool MonitorPeer::type(const std::vector<std::string>& keys) { return send(EncodeKeys(keys)); }

void MonitorPeer::receive() {
    while (fd_ >= 0) {
        // A fresh buffer each round, because the previous one was moved into messages.
        std::string buffer(kMaxMonitorMessage + 1, '\0');
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // A zero read is the node closing its end; any other error is treated the same way. fd_
        // stays open until close().
        if (n <= 0) {
            closedByNode = true;
            return;
        }
        buffer.resize(static_cast<size_t>(n));
        if (ApplyScreen(buffer, console)) ++pictures;
        messages.push_back(std::move(buffer));
    }
}

bool LeaveStaleSocket(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return false;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (fd < 0) return false;
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // bind creates the socket file at path, and closing without listen or unlink leaves that file
    // behind.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
}

}  // namespace quill::testing
