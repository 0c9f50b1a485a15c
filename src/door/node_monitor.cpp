/*
 * Names nodes, builds their monitor socket paths, describes a session for a monitor, and offers
 * the session's console on its socket. OfferMonitor derives the canonical name and path and calls
 * MonitorServer::Listen with a callback that runs DescribeNode on the live session. On success the
 * server is stored in s.platform.monitor; on failure errno chooses a one-line reason.
 */
#include "door/node_monitor.h"

#include <cerrno>
#include <cstring>

#include "platform/monitor_server.h"

namespace quill {
namespace {

constexpr size_t kMaxNodeName = 8;

}  // namespace

std::string MonitorNodeName(const std::string& nodeText) {
    std::string name;
    for (char c : nodeText) {
        // The cap counts only kept characters, so "123456789012" becomes "12345678", and skipped
        // characters such as blanks or slashes use no room.
        if (name.size() == kMaxNodeName) break;
        if (c >= 'a' && c <= 'z') name += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    }
    // A text with no letters or digits, such as "/:*", names node "1".
    if (name.empty()) return "1";
    // Leading zeros are dropped only from all-digit names: "03" becomes "3" and "000" becomes "0",
    // while "B02" keeps its zero.
    if (name.find_first_not_of("0123456789") == std::string::npos) {
        const size_t first = name.find_first_not_of('0');
        name = first == std::string::npos ? "0" : name.substr(first);
    }
    return name;
}

std::string MonitorSocketPath(const std::string& gameDir, const std::string& baseFileName, const std::string& node) {
    // The parts are joined with no separator, so `gameDir` must be empty or end in a slash.
    return gameDir + baseFileName + kMonitorExtension + node;
}

std::string WhereInGame(const SessionState& s) {
    // The order of the checks decides overlaps. Leaving beats chat, chat beats start-up, and
    // start-up lasts while doorPhase is below 2, a start-up stage is set, or no player record is
    // loaded.
    if (s.ending.sessionEnding) return "leaving";
    if (s.screen.inChat) return "chat";
    if (s.door.doorPhase < 2 || s.door.startupStage != 0 || s.player.recordNumber == 0) return "start-up";
    if (s.table.atTable) return "table";
    return "menu";
}

MonitorStatus DescribeNode(const SessionState& s) {
    MonitorStatus status;
    status.node = MonitorNodeName(s.door.nodeText);
    status.caller = s.door.callerName;
    status.minutesLeft = s.time.minutesLeft;
    status.where = WhereInGame(s);
    return status;
}

std::string OfferMonitor(SessionState& s) {
    const std::string node = MonitorNodeName(s.door.nodeText);
    // The callback passed to Listen holds `s` by reference, so the session must outlive the server
    // kept in s.platform.monitor.
    const std::string path = MonitorSocketPath(s.door.gameDir, s.door.baseFileName, node);
    // The status is asked for while the session waits, when every value it reads is settled.
    std::unique_ptr<MonitorServer> server =
        MonitorServer::Listen(s.platform.console, path, [&s] { return DescribeNode(s); });
    if (server) {
        s.platform.monitor = std::move(server);
        return {};
    }
    // Messages name the socket without the game directory, such as "QUILL-DR.MON2".
    const std::string name = s.door.baseFileName + kMonitorExtension + node;
    // The reason comes from errno as Listen left it. EADDRINUSE means another node holds the
    // socket; EEXIST means a file that is no socket holds the name.
    switch (errno) {
        case EADDRINUSE: return "node " + node + " runs without a monitor: another running node has " + name;
        case EEXIST: return "node " + node + " runs without a monitor: " + name + " is in the way (no socket)";
        default: return "node " + node + " runs without a monitor: " + name + ": " + std::strerror(errno);
    }
}

}  // namespace quill
