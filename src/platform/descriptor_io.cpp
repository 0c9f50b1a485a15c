#include "platform/descriptor_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/signals.h"

namespace quill {
namespace {

// After POLLOUT a terminal has room for at least this much, so a write on a blocking
// description returns at once instead of waiting for a reader that may never come.
constexpr size_t kSharedChunk = 256;
constexpr size_t kReadChunk = 4096;
// Waits are cut into slices so that a hang-up signal that lands just before poll() is seen.
constexpr std::chrono::milliseconds kWaitSlice{1000};

bool Transient(int err) { return err == EINTR || err == EAGAIN || err == EWOULDBLOCK; }

ssize_t WriteSome(int fd, std::string_view bytes, WriteKind kind) {
    switch (kind) {
    case WriteKind::Socket:
        return ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    case WriteKind::NonBlocking:
        return ::write(fd, bytes.data(), bytes.size());
    case WriteKind::Shared:
        return ::write(fd, bytes.data(), std::min(bytes.size(), kSharedChunk));
    }
    return -1;
}

}  // namespace

WriteResult WriteAll(int fd, std::string_view bytes, WriteKind kind, std::chrono::milliseconds stallLimit) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + stallLimit;
    while (!bytes.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return WriteResult::Gone;
        // Once the BBS has asked the door to end, nobody waits for a slow caller any more.
        bool ending = HangupRequested();
        pollfd p{fd, POLLOUT, 0};
        int rc = ::poll(&p, 1, ending ? 0 : static_cast<int>(std::min(left, kWaitSlice).count()));
        if (rc < 0 && errno != EINTR) return WriteResult::Gone;
        if (rc <= 0) {
            if (ending || HangupRequested()) return WriteResult::Abandoned;
            continue;
        }
        if (p.revents & (POLLERR | POLLNVAL)) return WriteResult::Gone;
        if (!(p.revents & POLLOUT)) return WriteResult::Gone;  // POLLHUP alone: nobody to write to
        ssize_t n = WriteSome(fd, bytes, kind);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            deadline = Clock::now() + stallLimit;
        } else if (n == 0 || !Transient(errno)) {
            return WriteResult::Gone;  // EPIPE, EIO, ECONNRESET ...
        }
    }
    return WriteResult::Sent;
}

ReadResult ReadWaiting(int fd, bool socket, std::string& out) {
    pollfd p{fd, POLLIN, 0};
    int rc = ::poll(&p, 1, 0);
    if (rc < 0) return errno == EINTR ? ReadResult::Nothing : ReadResult::Gone;
    if (rc == 0) return ReadResult::Nothing;
    if (!(p.revents & POLLIN)) return ReadResult::Gone;  // POLLHUP, POLLERR or POLLNVAL alone
    char buf[kReadChunk];
    ssize_t n = socket ? ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) : ::read(fd, buf, sizeof buf);
    if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        return ReadResult::Bytes;
    }
    if (n < 0 && Transient(errno)) return ReadResult::Nothing;
    return ReadResult::Gone;  // end of input, EIO from a hung-up terminal, ECONNRESET ...
}

bool PollSaysHungUp(int fd, bool socket) {
    // A TCP peer that closes sends FIN, which shows as POLLRDHUP; POLLHUP comes only once both
    // directions are shut.
    pollfd p{fd, static_cast<short>(socket ? POLLRDHUP : 0), 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP));
}

}  // namespace quill
