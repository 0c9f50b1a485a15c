/*
 * Lists the nodes running in a game directory, or watches one of them on this terminal. ListNodes
 * scans the directory for socket names that begin with the base file name and ".MON", and keeps
 * only those whose tail is already a canonical node name. It sorts them with NodeOrder and probes
 * each one: a live socket is asked for its status, a stale one is removed and reported, and a
 * foreign one is flagged. FormatNodeList turns the listings into fixed-width columns.
 * RunMonitorCommand prints that list when no node is given; otherwise it probes the one socket,
 * requires a terminal, and hands the terminal to WatchNode until the watch ends.
 */
#include "door/monitor_command.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/cp437.h"
#include "door/node_monitor.h"
#include "platform/monitor_client.h"
#include "platform/monitor_socket.h"

namespace quill {
namespace {

// Column widths in terminal columns; Padded adds one separating blank after each, so "Node" fills
// 8 + 1 = 9 columns.
constexpr size_t kNodeColumn = 8;
constexpr size_t kCallerColumn = 32;
constexpr size_t kMinutesColumn = 8;

// Only ASCII digits count, and an empty name is no number.
bool IsNumber(const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; }

// Numbers by value before names.
bool NodeOrder(const std::string& a, const std::string& b) {
    // Numbers sort before names. Between two numbers the shorter comes first, and only equal
    // lengths compare by characters; listed names carry no leading zeros (ListNodes keeps only
    // names MonitorNodeName leaves unchanged), so this is numeric order. For "2" and "10": both
    // are numbers and 1 < 2 characters, so "2" comes first; for "10" and "B2", the number wins.
    const bool na = IsNumber(a), nb = IsNumber(b);
    if (na != nb) return na;
    if (na && a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The caller's name as this terminal shows it (the door keeps it in code page 437).
std::string Shown(const std::string& cp437) {
    std::string out;
    // Each code page 437 byte becomes one Unicode character appended as UTF-8, so the result may
    // hold more bytes than the caller name has columns.
    for (unsigned char c : cp437) AppendUtf8(out, Cp437ToUnicode(c));
    return out;
}

// The shown length is passed apart from the text because UTF-8 text has more bytes than columns.
// The padding fills up to `width` columns and then adds one blank; text at or over the width is
// not cut.
std::string Padded(std::string text, size_t width, size_t shownLength) {
    if (shownLength < width) text.append(width - shownLength, ' ');
    return text + ' ';
}

// Text as long as the width or longer comes back unchanged, without leading blanks.
std::string RightAligned(const std::string& text, size_t width) {
    return (text.size() < width ? std::string(width - text.size(), ' ') : std::string()) + text;
}

}  // namespace

std::string FormatNodeList(const std::vector<NodeListing>& nodes) {
    if (nodes.empty()) return "No nodes are running.\n";
    // The shown lengths 4 and 6 are the column counts of "Node" and "Caller".
    std::string out = Padded("Node", kNodeColumn, 4) + Padded("Caller", kCallerColumn, 6) +
                      RightAligned("Minutes", kMinutesColumn) + "  Where\n";
    for (const NodeListing& n : nodes) {
        // Node names are ASCII letters and digits, so their byte count is their width.
        std::string line = Padded(n.node, kNodeColumn, n.node.size());
        if (n.foreign) {
            line += "(another user's node)";
        } else if (!n.status) {
            line += "(not answering)";
        } else {
            // The width is counted from the code page 437 bytes, one column each, not from the
            // longer UTF-8 text. This keeps the Minutes column aligned for callers whose names
            // hold non-ASCII characters.
            line += Padded(Shown(n.status->caller), kCallerColumn, n.status->caller.size());
            line += RightAligned(std::to_string(n.status->minutesLeft), kMinutesColumn) + "  " + n.status->where;
        }
        out += line + "\n";
    }
    return out;
}

std::vector<NodeListing> ListNodes(const std::string& gameDir, const std::string& baseFileName,
                                   std::vector<std::string>& removed) {
    // For a base name of QUILL-DR this prefix is "QUILL-DR.MON".
    const std::string prefix = baseFileName + kMonitorExtension;
    std::vector<std::string> names;
    {
        // The closedir deleter closes the directory when this block ends, on every path out of it.
        // An empty game directory means the current one.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(gameDir.empty() ? "." : gameDir.c_str()), ::closedir);
        // An unreadable directory gives an empty list and adds nothing to `removed`.
        if (!dir) return {};
        while (const dirent* e = ::readdir(dir.get())) {
            const std::string name = e->d_name;
            // The name must be longer than the prefix, so the node part is never empty.
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            // A tail is kept only if MonitorNodeName returns it unchanged. "5.123.new" becomes
            // "5123NEW" and "03" becomes "3", so both are skipped.
            const std::string node = name.substr(prefix.size());
            // Only the names a node gives its socket (not the one it binds before it listens).
            if (MonitorNodeName(node) == node) names.push_back(node);
        }
    }
    std::sort(names.begin(), names.end(), NodeOrder);

    std::vector<NodeListing> nodes;
    for (const std::string& node : names) {
        // The path is rebuilt from the kept name, which is the same name the directory entry had.
        const std::string path = MonitorSocketPath(gameDir, baseFileName, node);
        NodeListing listing;
        listing.node = node;
        switch (ProbeMonitorSocket(path)) {
            case SocketProbe::Live: {
                const int fd = ConnectMonitorSocket(path);
                // A socket that vanished between the probe and the connect leaves the node out of
                // the list.
                if (fd < 0) continue;  // gone meanwhile
                // The node gets at most kStatusWaitSeconds to answer. An empty status prints as
                // "(not answering)".
                listing.status = AskNodeStatus(fd, kStatusWaitSeconds);
                ::close(fd);
                break;
            }
            case SocketProbe::Stale:
                // A stale socket is never listed. It is named in `removed` only when
                // RemoveStaleSocket reports success.
                if (RemoveStaleSocket(path)) removed.push_back(node);
                continue;
            // A foreign node is listed without asking it for its status.
            case SocketProbe::Foreign: listing.foreign = true; break;
            // Any other probe result, such as Missing, NotSocket or Failed, leaves the entry out
            // silently.
            default: continue;
        }
        nodes.push_back(std::move(listing));
    }
    return nodes;
}

int RunMonitorCommand(const std::string& gameDir, const std::string& baseFileName, const std::string& node,
                      std::ostream& out, std::ostream& err) {
    if (node.empty()) {
        std::vector<std::string> removed;
        // Removal notes are printed after the list, one line per removed socket.
        const std::vector<NodeListing> nodes = ListNodes(gameDir, baseFileName, removed);
        out << FormatNodeList(nodes);
        for (const std::string& n : removed)
            out << "Removed the socket of node " << n << ", which is no longer running.\n";
        // The list always exits with 0, even when the directory could not be read.
        return 0;
    }

    // The argument is canonicalised first, so "03" and "3" reach the same socket, and every
    // message names the canonical form.
    const std::string name = MonitorNodeName(node);
    const std::string path = MonitorSocketPath(gameDir, baseFileName, name);
    // Each result other than Live writes one line to `err` and exits with 1.
    switch (ProbeMonitorSocket(path)) {
        case SocketProbe::Live: break;
        case SocketProbe::Missing:
            err << "quill-dr: node " << name << " is not running\n";
            return 1;
        case SocketProbe::Stale:
            // RemoveStaleSocket's result is not checked, so the message says the socket was
            // removed whether or not it was.
            RemoveStaleSocket(path);
            err << "quill-dr: node " << name << " is not running (the socket it left was removed)\n";
            return 1;
        case SocketProbe::NotSocket:
            err << "quill-dr: " << path << " is no monitor socket\n";
            return 1;
        case SocketProbe::Foreign:
            err << "quill-dr: node " << name << " runs as another user\n";
            return 1;
        case SocketProbe::Failed:
            err << "quill-dr: " << path << ": " << std::strerror(errno) << "\n";
            return 1;
    }
    // The terminal is checked only after the probe. Without a terminal, the probe's own errors and
    // the removal of a stale socket still happen.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        err << "quill-dr: MONITOR " << name << " needs a terminal\n";
        return 1;
    }
    // A node may end between the probe and the connect; that is reported the same way as a missing
    // node.
    const int fd = ConnectMonitorSocket(path);
    if (fd < 0) {
        err << "quill-dr: node " << name << " is not running\n";
        return 1;
    }
    // The notice is flushed so it is not left in `out`'s buffer while WatchNode works on the
    // descriptors directly.
    out << "Watching node " << name << ". Press Ctrl-] to detach.\n" << std::flush;
    const WatchEnd end = WatchNode(fd, STDIN_FILENO, STDOUT_FILENO);
    ::close(fd);
    switch (end) {
        case WatchEnd::Detached: out << "Detached from node " << name << ".\n"; return 0;
        case WatchEnd::NodeEnded: out << "Node " << name << " has ended.\n"; return 0;
        case WatchEnd::Refused:
            err << "quill-dr: node " << name << " closed the connection (a node lets in only the user it runs as)\n";
            return 1;
        case WatchEnd::TerminalGone:
        // The terminal going away and a stopped watch both exit with 0 and print nothing.
        case WatchEnd::Stopped: return 0;
    }
    // This line is reached only for a WatchEnd value that none of the cases names.
    return 0;
}

}  // namespace quill
