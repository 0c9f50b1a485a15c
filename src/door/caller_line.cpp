#include "door/caller_line.h"

#include "common/errors.h"
#include "common/number.h"
#include "door/config.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial_line.h"
#include "platform/socket_line.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace quill {
namespace {

constexpr int16_t kFossilAnswer = 0x1954;

// The folder part of a path ("" for none) and the name after it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

void Adopt(SessionState& s, std::unique_ptr<Line> line) {
    s.openedLine = std::move(line);
    s.line = s.openedLine.get();
}

}  // namespace

std::optional<LineRequest> ChooseLine(const SessionState& s) {
    const CommandLine& c = s.commandLine;
    LineRequest r;
    r.telnet = c.telnet;
    if (c.fossil) {
        r.kind = LineRequest::Kind::StandardIo;
    } else if (c.socketGiven) {
        r.kind = LineRequest::Kind::Socket;
        r.handle = c.socket;
    } else if (c.connectGiven) {
        r.kind = LineRequest::Kind::Connect;
        r.host = c.connectHost;
        r.port = c.connectPort;
    } else if (s.door32CommType == 2 || (s.door32CommType == 0 && IsSocketDescriptor(s.door32Handle))) {
        // A telnet line whose handle is no socket of ours (-1, or 0 for standard input) is the
        // caller on standard input/output, as some BBS software writes it for a door run that way.
        r.kind = IsSocketDescriptor(s.door32Handle) ? LineRequest::Kind::Socket : LineRequest::Kind::StandardIo;
        r.handle = s.door32Handle;
    } else {
        r.kind = LineRequest::Kind::Serial;
        r.device = SerialDevicePath(s.portText);
        if (r.device.empty()) return std::nullopt;
    }
    return r;
}

void OpenCallerLine(SessionState& s) {
    const std::optional<LineRequest> request = ChooseLine(s);
    if (s.useFossil != 0) {
        // The BBS plays the FOSSIL driver: it answers when the caller is on standard input/output.
        std::unique_ptr<Line> line = s.lineFactory(*request);
        if (line) {
            s.useFossil = kFossilAnswer;
            Adopt(s, std::move(line));
            s.console.write("Using Dectected Fossil...");
            Pause(s, 1, true);
        } else {
            s.console.write("Fossil Error #" + std::to_string(s.useFossil) + " / Shutting Down Door...\r\n");
            s.console.write("Try Door Using Standard COM Port Addressing...");
            Pause(s, 5, true);
            s.startupStage = 0;
            throw RunTimeError{kErrFossil};
        }
    } else if (request) {
        std::unique_ptr<Line> line = s.lineFactory(*request);
        if (!line) throw RunTimeError{kErrLineIO};
        Adopt(s, std::move(line));
    }
    // A lost carrier never raises an error in the line: the door checks the carrier itself.
    s.portOpen = true;
}

std::string ResolveDropFilePath(const SessionState& s) {
    std::string path = s.dropFilePath;
    const std::string& given = s.commandLine.dropFile;
    if (!given.empty()) {
        if (given.back() == '/' || IsFolder(given)) {
            path = given + (given.back() == '/' ? "" : "/") + s.config.dropFileName;
        } else {
            path = given;
        }
    }
    auto [folder, name] = SplitPath(path);
    return FindFileIgnoringCase(folder, name);
}

}  // namespace quill
