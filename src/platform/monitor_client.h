// The sysop's side of a node's monitor socket: asking the node what it is doing, and watching it
// on this terminal as if it were the node's local console. The picture is painted by the same
// ConsoleView and the keys read by the same TerminalKeyboard as at the console, so the view
// follows this terminal's size and colours and every sysop key works unchanged.
#pragma once
#include <optional>

#include "platform/monitor_protocol.h"

namespace quill {

// The key that detaches from a node, as telnet has it: Ctrl-].
inline constexpr char kDetachKey = 0x1D;

// Asks the node on the connected socket `fd` what it is doing; nullopt when it does not answer
// within `seconds` or closes without an answer.
std::optional<MonitorStatus> AskNodeStatus(int fd, double seconds);

enum class WatchEnd {
    Detached,      // the sysop pressed kDetachKey
    NodeEnded,     // the node closed the socket: its session is over
    Refused,       // the node closed before the first picture (not the door's user)
    TerminalGone,  // this terminal hung up or its input ended
    Stopped,       // SIGHUP, SIGTERM or SIGINT
};

// Attaches on the connected socket `fd` and shows the node on the terminal `in`/`out` (raw mode
// while it lasts) until one of the ends above. The terminal is given back as it was on every way
// out, a fatal signal included.
WatchEnd WatchNode(int fd, int in, int out);

}  // namespace quill
