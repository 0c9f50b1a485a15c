// The file of a node's monitor socket in the game directory: listening on it, connecting to it,
// and telling a running node's socket from one that a node which died left behind.
#pragma once
#include <sys/types.h>

#include <string>

namespace quill {

// What is at a monitor socket's path.
enum class SocketProbe {
    Missing,    // nothing
    Live,       // a node listens there
    Stale,      // a socket nobody listens on: its node is gone
    NotSocket,  // some other file: never touched
    Foreign,    // a socket this user may not connect to (another user's)
    Failed,     // none of these could be told (the reason is in errno)
};
SocketProbe ProbeMonitorSocket(const std::string& path);

// Removes `path` if it is still a socket that nobody listens on; false when it is not (it was
// taken over meanwhile, or is no socket).
bool RemoveStaleSocket(const std::string& path);

// A connected, non-blocking SOCK_SEQPACKET socket to `path`, or -1 with errno set.
int ConnectMonitorSocket(const std::string& path);

// A listening, non-blocking SOCK_SEQPACKET socket at `path`, readable and writable by this user
// only. The name appears only once the socket listens, so a node is never taken for a dead one
// while it starts. An existing socket at `path` is taken over only when it is stale; -1 with
// errno set otherwise (EADDRINUSE: a running node has it). `identity` receives the socket file's
// device and inode, to remove it later only if it is still ours.
struct SocketFileId {
    dev_t device = 0;
    ino_t inode = 0;
};
int ListenMonitorSocket(const std::string& path, SocketFileId& identity);

// Removes the socket file at `path` if it is still the one `identity` names.
void RemoveOwnSocket(const std::string& path, const SocketFileId& identity);

// Only the door's own user may watch a node: the peer's user id must be ours (root included,
// which file modes would not stop).
inline bool PeerMayWatch(uid_t peer, uid_t self) { return peer == self; }

// The user id of the process at the other end of a connected Unix socket; false when unknown.
bool PeerUid(int fd, uid_t& uid);

}  // namespace quill
