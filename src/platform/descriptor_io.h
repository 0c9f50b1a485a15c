// Bytes to and from the caller's descriptor without ever blocking on it: every write and read
// waits in poll() first, so a caller who stops reading or a dead connection cannot hang the door.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

namespace quill {

// How long a write may make no progress before the caller counts as gone.
inline constexpr std::chrono::milliseconds kDefaultStallLimit{60'000};

enum class WriteKind {
    Socket,       // send() with MSG_DONTWAIT | MSG_NOSIGNAL: the description may be shared
    NonBlocking,  // a description the door opened itself with O_NONBLOCK
    Shared,       // a blocking description shared with the BBS: small writes after POLLOUT
};

enum class WriteResult {
    Sent,       // every byte was taken
    Gone,       // the descriptor failed, or took nothing for the stall limit
    Abandoned,  // a hang-up was requested by signal while waiting; the rest was dropped
};

WriteResult WriteAll(int fd, std::string_view bytes, WriteKind kind, std::chrono::milliseconds stallLimit);

enum class ReadResult {
    Nothing,  // nothing waits now
    Bytes,    // bytes were appended
    Gone,     // end of input, a hang-up or an error
};

// Appends what waits on `fd` now to `out`; never waits.
ReadResult ReadWaiting(int fd, bool socket, std::string& out);

// True when poll() reports a hang-up or an error on `fd`, for a socket also the peer's end of
// sending; it reads nothing.
bool PollSaysHungUp(int fd, bool socket);

}  // namespace quill
