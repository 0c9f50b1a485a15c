#include "platform/line_factory.h"

#include <fcntl.h>

#include "platform/serial_line.h"
#include "platform/socket_line.h"
#include "platform/stdio_line.h"

namespace quill {
namespace {

constexpr const char* kDefaultHost = "127.0.0.1";

bool DescriptorOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

std::unique_ptr<Line> OpenLine(const LineRequest& request) {
    switch (request.kind) {
    case LineRequest::Kind::StandardIo:
        // The BBS stands in for the FOSSIL driver: it answers when it has wired the caller to
        // both descriptors.
        if (!DescriptorOpen(0) || !DescriptorOpen(1)) return nullptr;
        return std::make_unique<StdioLine>(0, 1);
    case LineRequest::Kind::Socket:
        return std::make_unique<SocketLine>(request.handle, request.telnet);
    case LineRequest::Kind::Connect:
        return std::make_unique<SocketLine>(request.host.empty() ? kDefaultHost : request.host, request.port,
                                            request.telnet);
    case LineRequest::Kind::Serial:
        return std::make_unique<SerialLine>(request.device);
    }
    return nullptr;
}

}  // namespace quill
