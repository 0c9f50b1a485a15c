/*
 * Serves a node's Console to monitor processes over a listening Unix socket, with all readiness
 * gathered in one epoll descriptor that the caller waits on. Listen creates the listener and the
 * epoll set. service() drains events in bounded rounds: it accepts peers of the owning user, reads
 * their questions or keys, and resumes connections whose sends had found no room. A connection
 * first asks either for status, which is answered once before the connection closes, or to attach.
 * An attached connection is sent only the rows differing from its own copy of what it last saw,
 * plus cursor and bells. Connections are only marked gone during a round and are closed by
 * closeGone at its end.
 */
#include "platform/monitor_server.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quill {
namespace {

// At most 16 events per epoll_wait and 8 rounds per service call bound one call to 128 events.
constexpr int kEventsPerRound = 16;
constexpr int kRoundsPerService = 8;
// The flags make a full monitor socket return at once instead of stalling the node, and make a
// send to a closed peer return an error instead of raising SIGPIPE.
constexpr int kSendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

}  // namespace

std::unique_ptr<MonitorServer> MonitorServer::Listen(Console& console, const std::string& path,
                                                     StatusSource status) {
    SocketFileId id;
    const int listener = ListenMonitorSocket(path, id);
    if (listener < 0) return nullptr;
    const int poll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener;
    // On either failure, whatever was opened is closed and the socket file unlinked, and errno
    // from the failing call is restored for the caller.
    if (poll < 0 || ::epoll_ctl(poll, EPOLL_CTL_ADD, listener, &ev) != 0) {
        const int saved = errno;
        if (poll >= 0) ::close(poll);
        ::close(listener);
        RemoveOwnSocket(path, id);
        errno = saved;
        return nullptr;
    }
    return std::unique_ptr<MonitorServer>(new MonitorServer(console, listener, poll, path, id, std::move(status)));
}

MonitorServer::MonitorServer(Console& console, int listener, int poll, std::string path, SocketFileId id,
                             StatusSource status)
    : console_(console),
      listener_(listener),
      poll_(poll),
      path_(std::move(path)),
      id_(id),
      status_(std::move(status)),
      owner_(::geteuid()) {}

MonitorServer::~MonitorServer() {
    // The file goes first: nobody connects to a node that is going.
    RemoveOwnSocket(path_, id_);
    for (const auto& c : connections_) ::close(c->fd);
    ::close(listener_);
    ::close(poll_);
}

// Connections marked gone but not yet closed are left out of both counts.
size_t MonitorServer::monitorCount() const {
    return static_cast<size_t>(
        std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return c->watching && !c->gone; }));
}

size_t MonitorServer::connectionCount() const {
    return static_cast<size_t>(
        std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return !c->gone; }));
}

// Gone entries are skipped, so later events for a connection already marked gone are ignored.
MonitorServer::Connection* MonitorServer::find(int fd) {
    for (const auto& c : connections_)
        if (c->fd == fd && !c->gone) return c.get();
    return nullptr;
}

void MonitorServer::service() {
    epoll_event events[kEventsPerRound];
    // Rounds until nothing is left: a connection accepted in one round is read in the next. A
    // monitor that never stops typing gets a few rounds, not the door's whole time.
    for (int round = 0; round < kRoundsPerService; ++round) {
        // A zero timeout never waits; no events, or an error, ends the rounds early.
        const int n = ::epoll_wait(poll_, events, kEventsPerRound, 0);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == listener_) {
                accept();
                continue;
            }
            Connection* c = find(events[i].data.fd);
            if (!c) continue;
            // Hangup and error also go to readFrom, where recv returning 0 or failing marks the
            // connection gone.
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) readFrom(*c);
            if (!c->gone && (events[i].events & EPOLLOUT)) {
                // EPOLLOUT means a blocked connection has room again: stop asking for EPOLLOUT and
                // send the console as it is now.
                watchForRoom(*c, false);
                sendPicture(*c);
            }
        }
        // Closed only now, so that a descriptor number reused by accept() is never taken for an
        // event of the connection it belonged to.
        closeGone();
    }
}

std::string MonitorServer::readKey() {
    // Polling happens only on an empty queue, so keys already queued are handed out one per call
    // without touching the sockets.
    if (keys_.empty()) service();
    if (keys_.empty()) return {};
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

void MonitorServer::refresh() {
    for (const auto& c : connections_)
        if (c->watching && !c->gone) sendPicture(*c);
    // Connections whose send failed outright were marked gone and are closed here.
    closeGone();
}

void MonitorServer::accept() {
    for (;;) {
        // accept4 is called until it fails, because one readiness event can stand for several
        // pending connections.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // nothing more waits (or the system is short of descriptors: try later)
        }
        uid_t peer = 0;
        // A peer is refused when its uid cannot be read, when PeerMayWatch rejects it, or when the
        // count of connections not gone has reached the limit.
        if (!PeerUid(fd, peer) || !PeerMayWatch(peer, owner_) || connectionCount() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (::epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            continue;
        }
        connections_.push_back(std::move(c));
    }
}

void MonitorServer::readFrom(Connection& c) {
    // The sockets are SOCK_SEQPACKET, so each recv yields one message; the buffer has room for one
    // byte more than the largest message.
    std::string buffer(kMaxMonitorMessage + 1, '\0');
    // Reading goes on until the socket is empty, the peer closes, or answer marks the connection
    // gone.
    while (!c.gone) {
        const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            answer(c, buffer.substr(0, static_cast<size_t>(n)));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            c.gone = true;  // the monitor closed (detached), or the connection failed
        }
    }
}

void MonitorServer::answer(Connection& c, const std::string& message) {
    // Once attached, every message is read as keys. A message of another kind yields none, and
    // keys beyond kMaxQueuedKeys are dropped.
    if (c.watching) {
        for (std::string& key : DecodeKeys(message))
            if (keys_.size() < kMaxQueuedKeys) keys_.push_back(std::move(key));
        return;
    }
    if (message == kAskStatus) {
        // With no status source, an empty MonitorStatus is sent. The send result is not checked,
        // since the connection is closed right after.
        const std::string reply = EncodeStatus(status_ ? status_() : MonitorStatus{});
        [[maybe_unused]] ssize_t sent = ::send(c.fd, reply.data(), reply.size(), kSendFlags);
        c.gone = true;  // one question, one answer
    } else if (message == kAskAttach) {
        c.watching = true;
        // started is still false, so this first picture carries every row.
        sendPicture(c);
    } else {
        c.gone = true;
    }
}

void MonitorServer::watchForRoom(Connection& c, bool on) {
    epoll_event ev{};
    ev.events = on ? (EPOLLIN | EPOLLOUT) : EPOLLIN;
    ev.data.fd = c.fd;
    // If the epoll set cannot be changed, the connection is marked gone.
    if (::epoll_ctl(poll_, EPOLL_CTL_MOD, c.fd, &ev) != 0) c.gone = true;
    c.blocked = on;
}

void MonitorServer::sendPicture(Connection& c) {
    // A blocked connection gets nothing until EPOLLOUT clears blocked, so the pictures in between
    // are skipped rather than queued.
    if (c.blocked || c.gone) return;
    // The bell count is the difference from what this connection was shown: 7 rung with 5 shown
    // sends 2.
    const uint64_t bells = console_.bellsRung() - c.shownBells;
    const bool cursorMoved = console_.cursorRow() != c.shownRow || console_.cursorCol() != c.shownCol ||
                             console_.cursorVisible() != c.shownVisible;
    // When the change counter and bell count match the last picture, no cell is compared.
    if (c.started && bells == 0 && console_.changes() == c.shownChanges) return;
    std::vector<int> rows;
    for (int r = 1; r <= Console::kRows; ++r) {
        // Before the first picture every row is sent. Afterwards, a row is sent when any cell
        // differs from the shown copy at index (r-1)*kCols+col-1.
        bool differs = !c.started;
        for (int col = 1; col <= Console::kCols && !differs; ++col)
            differs = console_.cell(r, col) != c.shown[static_cast<size_t>((r - 1) * Console::kCols + col - 1)];
        if (differs) rows.push_back(r);
    }
    // Changes that left every cell as shown only advance shownChanges, so the next call takes the
    // early return.
    if (c.started && rows.empty() && bells == 0 && !cursorMoved) {
        c.shownChanges = console_.changes();
        return;
    }
    const std::string message = EncodeScreen(console_, rows, static_cast<int>(std::min<uint64_t>(bells, 255)));
    const ssize_t n = ::send(c.fd, message.data(), message.size(), kSendFlags);
    if (n < 0) {
        // With no room, the connection waits for EPOLLOUT and its shown state stays untouched, so
        // the next picture also covers what this one missed.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) watchForRoom(c, true);
        else c.gone = true;  // the monitor has gone
        return;
    }
    // The shown copy is updated only after a send succeeds, and only for the rows sent.
    for (int r : rows)
        for (int col = 1; col <= Console::kCols; ++col)
            c.shown[static_cast<size_t>((r - 1) * Console::kCols + col - 1)] = console_.cell(r, col);
    c.shownRow = console_.cursorRow();
    c.shownCol = console_.cursorCol();
    c.shownVisible = console_.cursorVisible();
    c.shownBells = console_.bellsRung();
    c.shownChanges = console_.changes();
    c.started = true;
    ++picturesSent_;
}

void MonitorServer::closeGone() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->gone) {
            ::close((*it)->fd);  // leaves the epoll set with it
            // erase returns the next element, so iteration continues without skipping any entry.
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace quill
