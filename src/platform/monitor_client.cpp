#include "platform/monitor_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/console_view.h"
#include "platform/signals.h"
#include "platform/terminal_keyboard.h"

namespace quill {
namespace {

constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kSendWaitMs = 1000;  // a node that takes no key for this long loses the keys
constexpr size_t kKeysPerMessage = 256;  // a pasted text goes in several messages
static_assert(1 + 2 * kKeysPerMessage <= kMaxMonitorMessage);

enum class Received { Message, Nothing, Closed };

Received ReceiveMessage(int fd, std::string& message) {
    message.assign(kMaxMonitorMessage + 1, '\0');
    for (;;) {
        const ssize_t n = ::recv(fd, message.data(), message.size(), MSG_DONTWAIT);
        if (n > 0) {
            message.resize(static_cast<size_t>(n));
            return Received::Message;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::Nothing;
        return Received::Closed;
    }
}

// One whole message, waiting a little for room if the node is slow to take its keys.
bool SendMessage(int fd, std::string_view message) {
    for (int waited = 0;; waited += 100) {
        if (::send(fd, message.data(), message.size(), kSendFlags | MSG_DONTWAIT) >= 0) return true;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || waited >= kSendWaitMs) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
}

}  // namespace

std::optional<MonitorStatus> AskNodeStatus(int fd, double seconds) {
    if (!SendMessage(fd, kAskStatus)) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::string message;
        switch (ReceiveMessage(fd, message)) {
            case Received::Message: return DecodeStatus(message);
            case Received::Closed: return std::nullopt;
            case Received::Nothing: break;
        }
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
    }
}

WatchEnd WatchNode(int fd, int in, int out) {
    if (!SendMessage(fd, kAskAttach)) return WatchEnd::Refused;
    Console console;
    // The keyboard goes into raw mode first and comes out last: the view gives the terminal its
    // own screen back before the modes are restored, as at the console.
    TerminalKeyboard keyboard(in);
    std::unique_ptr<ConsoleView> view;
    for (;;) {
        std::vector<std::string> keys;
        for (std::string key = keyboard.readKey(); !key.empty(); key = keyboard.readKey()) {
            if (key == std::string(1, kDetachKey)) {
                if (!keys.empty()) SendMessage(fd, EncodeKeys(keys));
                return WatchEnd::Detached;
            }
            keys.push_back(std::move(key));
            if (keys.size() == kKeysPerMessage) {
                SendMessage(fd, EncodeKeys(keys));
                keys.clear();
            }
        }
        if (!keys.empty()) SendMessage(fd, EncodeKeys(keys));
        if (keyboard.hungUp()) return WatchEnd::TerminalGone;

        for (;;) {
            std::string message;
            const Received r = ReceiveMessage(fd, message);
            if (r == Received::Nothing) break;
            if (r == Received::Closed) return view ? WatchEnd::NodeEnded : WatchEnd::Refused;
            if (!ApplyScreen(message, console)) continue;
            if (!view) view = std::make_unique<ConsoleView>(console, out, DetectLocalMonitor() == 1);
        }
        // Painted after every wake: a resized terminal (SIGWINCH wakes the wait) is painted anew.
        if (view) view->refresh();

        std::vector<pollfd> p{{fd, POLLIN, 0}};
        if (keyboard.pollFd() >= 0) p.push_back(pollfd{keyboard.pollFd(), POLLIN, 0});
        if (SignalWakeFd() >= 0) p.push_back(pollfd{SignalWakeFd(), POLLIN, 0});
        ::poll(p.data(), p.size(), -1);
        DrainSignalWakes();
        if (HangupRequested()) return WatchEnd::Stopped;
    }
}

}  // namespace quill
