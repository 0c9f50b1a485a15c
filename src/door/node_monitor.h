// The node's console offered to the sysop's monitors (`quill-dr MONITOR n`), and what a monitor
// is told about the node. The socket is the game directory's QUILL-DR.MON<node>.
#pragma once
#include <string>

#include "common/session_state.h"
#include "platform/monitor_protocol.h"

namespace quill {

inline constexpr const char* kMonitorExtension = ".MON";

// A node's name as monitors use it: the letters and digits of `nodeText` upper-cased (at most
// eight), leading zeros of a number dropped; "1" for a node without a name (a one-node board).
std::string MonitorNodeName(const std::string& nodeText);

// The monitor socket of node `node` (a name as above) in the game directory `gameDir` ("" the
// current one).
std::string MonitorSocketPath(const std::string& gameDir, const std::string& baseFileName, const std::string& node);

// Where the session is, in a word: "start-up", "menu", "table", "chat" or "leaving".
std::string WhereInGame(const SessionState& s);

// What a monitor's list shows for this session.
MonitorStatus DescribeNode(const SessionState& s);

// Offers the session's console on its monitor socket (`s.platform.monitor`). Returns "" when it does, else
// one line on why the node runs without one (another running node has the same number, the name
// is taken by a file that is no socket, the folder cannot be written, ...).
std::string OfferMonitor(SessionState& s);

}  // namespace quill
