#include "platform/monitor_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quill {
namespace {

constexpr int kBacklog = 8;
constexpr mode_t kOwnerOnly = 0600;
constexpr int kLinkAttempts = 3;

// A Unix socket address for a path. sun_path holds 108 bytes: a longer path is reached through
// its folder, opened here and named as /proc/self/fd/N/name while the address is in use.
class UnixAddress {
public:
    explicit UnixAddress(const std::string& path) {
        addr_.sun_family = AF_UNIX;
        if (path.size() < sizeof addr_.sun_path) {
            set(path);
            return;
        }
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            errno = ENAMETOOLONG;
            return;
        }
        const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) return;
        const std::string viaFolder = "/proc/self/fd/" + std::to_string(folder_) + path.substr(slash);
        if (viaFolder.size() >= sizeof addr_.sun_path) {
            errno = ENAMETOOLONG;
            return;
        }
        set(viaFolder);
    }
    ~UnixAddress() {
        if (folder_ >= 0) ::close(folder_);
    }
    UnixAddress(const UnixAddress&) = delete;
    UnixAddress& operator=(const UnixAddress&) = delete;

    bool ok() const { return ok_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t size() const { return size_; }

private:
    void set(const std::string& p) {
        std::memcpy(addr_.sun_path, p.data(), p.size());
        addr_.sun_path[p.size()] = '\0';
        size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + p.size() + 1);
        ok_ = true;
    }
    sockaddr_un addr_{};
    socklen_t size_ = 0;
    int folder_ = -1;
    bool ok_ = false;
};

int NewSocket() { return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

bool IsSocketFile(const std::string& path, struct stat* out = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    if (out) *out = st;
    return true;
}

void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

}  // namespace

int ConnectMonitorSocket(const std::string& path) {
    UnixAddress address(path);
    if (!address.ok()) return -1;
    const int fd = NewSocket();
    if (fd < 0) return -1;
    if (::connect(fd, address.get(), address.size()) != 0 && errno != EINPROGRESS) {
        CloseKeepingErrno(fd);
        return -1;
    }
    return fd;
}

SocketProbe ProbeMonitorSocket(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? SocketProbe::Missing : SocketProbe::Failed;
    if (!S_ISSOCK(st.st_mode)) return SocketProbe::NotSocket;
    const int fd = ConnectMonitorSocket(path);
    if (fd >= 0) {
        ::close(fd);  // the node sees a connection that asks nothing and goes
        return SocketProbe::Live;
    }
    switch (errno) {
        case ECONNREFUSED: return SocketProbe::Stale;
        case ENOENT: return SocketProbe::Missing;  // removed meanwhile
        case EAGAIN: return SocketProbe::Live;     // a node too busy to accept at once
        case EPROTOTYPE: return SocketProbe::Live;  // someone listens there, if not a node
        case EACCES:
        case EPERM: return SocketProbe::Foreign;
        default: return SocketProbe::Failed;
    }
}

bool RemoveStaleSocket(const std::string& path) {
    struct stat before {};
    if (!IsSocketFile(path, &before) || ProbeMonitorSocket(path) != SocketProbe::Stale) return false;
    struct stat now {};
    // Still the same file: not one a node starting meanwhile put there.
    if (!IsSocketFile(path, &now) || now.st_ino != before.st_ino || now.st_dev != before.st_dev) return false;
    return ::unlink(path.c_str()) == 0;
}

int ListenMonitorSocket(const std::string& path, SocketFileId& identity) {
    // The socket is bound under a name of its own and linked to `path` once it listens.
    const std::string fresh = path + "." + std::to_string(::getpid()) + ".new";
    ::unlink(fresh.c_str());  // a leftover of an earlier process with this id
    const int fd = NewSocket();
    if (fd < 0) return -1;
    // The socket file takes its mode from the socket: owner only, from the first moment on.
    ::fchmod(fd, kOwnerOnly);
    {
        UnixAddress address(fresh);
        if (!address.ok() || ::bind(fd, address.get(), address.size()) != 0) {
            CloseKeepingErrno(fd);
            return -1;
        }
    }
    auto fail = [&] {
        const int saved = errno;
        ::unlink(fresh.c_str());
        ::close(fd);
        errno = saved;
        return -1;
    };
    if (::chmod(fresh.c_str(), kOwnerOnly) != 0 || ::listen(fd, kBacklog) != 0) return fail();
    for (int attempt = 1;; ++attempt) {
        if (::link(fresh.c_str(), path.c_str()) == 0) break;
        if (errno != EEXIST) return fail();
        const SocketProbe there = ProbeMonitorSocket(path);
        if (there == SocketProbe::NotSocket || there == SocketProbe::Failed) {
            errno = EEXIST;
            return fail();
        }
        if (there != SocketProbe::Stale && there != SocketProbe::Missing) {
            errno = EADDRINUSE;
            return fail();
        }
        // A stale socket is removed and the name tried again; a name that keeps changing under
        // our hands (another node starting with the same number) is left to it.
        if (attempt == kLinkAttempts) {
            errno = EADDRINUSE;
            return fail();
        }
        if (there == SocketProbe::Stale) RemoveStaleSocket(path);
    }
    struct stat st {};
    if (!IsSocketFile(path, &st)) return fail();
    identity = SocketFileId{st.st_dev, st.st_ino};
    ::unlink(fresh.c_str());
    return fd;
}

void RemoveOwnSocket(const std::string& path, const SocketFileId& identity) {
    struct stat st {};
    if (IsSocketFile(path, &st) && st.st_dev == identity.device && st.st_ino == identity.inode)
        ::unlink(path.c_str());
}

bool PeerUid(int fd, uid_t& uid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
    uid = cred.uid;
    return true;
}

}  // namespace quill
