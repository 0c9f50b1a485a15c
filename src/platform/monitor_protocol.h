// What a node and a sysop's monitor say to each other on the node's monitor socket. The socket
// is a SOCK_SEQPACKET Unix socket, so every message arrives whole or not at all: a node never
// sends half a picture, and a key sequence is never split.
//
//   monitor -> node   the first message: kAskStatus or kAskAttach
//                     after kAskAttach: kKeysTag + keys as the local keyboard gives them
//                     (one byte for a character, 0 and a scan code for the others)
//   node -> monitor   after kAskStatus: one status message, then the node closes
//                     after kAskAttach: screens, each the console rows that changed since the
//                     last one; the first has all 25
//
// A screen: kScreenTag, cursor row, cursor column, flags (kCursorShown), bells rung since the
// last screen (at most 255), then for every row sent: its number and 80 cells of (byte,
// attribute). The node ends the session by closing the socket; a monitor detaches by closing it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace quill {

inline constexpr std::string_view kAskStatus = "STATUS";
inline constexpr std::string_view kAskAttach = "ATTACH";
inline constexpr char kKeysTag = 'K';
inline constexpr char kScreenTag = 'F';
inline constexpr char kStatusTag = 'S';
inline constexpr uint8_t kCursorShown = 1;
inline constexpr size_t kScreenHeaderSize = 5;
inline constexpr size_t kScreenRowSize = 1 + 2 * Console::kCols;
// The longest message either side sends: a whole screen.
inline constexpr size_t kMaxMonitorMessage = kScreenHeaderSize + Console::kRows * kScreenRowSize;

// What `quill-dr MONITOR` lists for a node.
struct MonitorStatus {
    std::string node;
    std::string caller;
    int minutesLeft = 0;
    std::string where;  // "start-up", "menu", "table", "chat", "leaving"
    bool operator==(const MonitorStatus&) const = default;
};

// Tabs and control bytes in the texts become blanks.
std::string EncodeStatus(const MonitorStatus& status);
std::optional<MonitorStatus> DecodeStatus(std::string_view message);

// Keys as the local keyboard gives them, in one message; DecodeKeys splits them again (a trailing
// 0 without its scan code is dropped).
std::string EncodeKeys(const std::vector<std::string>& keys);
std::vector<std::string> DecodeKeys(std::string_view message);

// A screen message showing `console`'s cursor, `bells` (cut to 255) and the rows listed.
std::string EncodeScreen(const Console& console, const std::vector<int>& rows, int bells);
// Puts a screen message on `console`: the rows, the cursor and the bells (rung by writing BEL).
// False for a message that is no well-formed screen; the console is then left as it was.
bool ApplyScreen(std::string_view message, Console& console);

}  // namespace quill
