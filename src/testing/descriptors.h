// Test helpers for real descriptors: bytes written whole, bytes read back with a time limit,
// and a line's bytes collected until enough came.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace quill::testing {

inline void WriteBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Reads `fd` until `want` bytes came or nothing came for `quietMs`.
inline std::string ReadBytes(int fd, size_t want, int quietMs = 5000) {
    std::string got;
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) break;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// Receives from `line` until `want` bytes came or nothing came for `quietMs`.
inline std::string ReceiveBytes(Line& line, size_t want, int quietMs = 5000) {
    std::string got = line.receive();
    while (got.size() < want) {
        pollfd p{line.pollFd(), POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) break;
        got += line.receive();
    }
    return got;
}

}  // namespace quill::testing
