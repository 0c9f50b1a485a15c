// `quill-dr MONITOR`: the sysop's look at the nodes running in the game directory. Without a node
// it lists them (node, caller, minutes left, where in the game); with one it watches that node on
// this terminal as its local console, sysop keys and chat included, until Ctrl-] detaches or
// the session ends. Sockets that nodes which died left behind are removed on the way.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/monitor_protocol.h"

namespace quill {

// How long a node may take to answer before the list shows it as not answering. A node answers
// from its wait for keys, so only a node stuck elsewhere takes this long.
inline constexpr double kStatusWaitSeconds = 5;

// One line of the list.
struct NodeListing {
    std::string node;
    std::optional<MonitorStatus> status;  // nullopt: the node did not answer
    bool foreign = false;                 // another user's node, which this user may not watch
};

// The list as `quill-dr MONITOR` prints it.
std::string FormatNodeList(const std::vector<NodeListing>& nodes);

// The running nodes of the game directory `gameDir` ("" the current one) in the order of their
// names (numbers by value); stale sockets are removed, and each is named in `removed`.
std::vector<NodeListing> ListNodes(const std::string& gameDir, const std::string& baseFileName,
                                   std::vector<std::string>& removed);

// Runs the command: the list when `node` is empty, else watches that node. Returns the exit
// status; what goes wrong is one line on `err`.
int RunMonitorCommand(const std::string& gameDir, const std::string& baseFileName, const std::string& node,
                      std::ostream& out, std::ostream& err);

}  // namespace quill
