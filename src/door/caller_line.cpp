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

void Adopt(PlatformPart& platform, std::unique_ptr<Line> line) {
    platform.openedLine = std::move(line);
    platform.line = platform.openedLine.get();
}

}  // namespace

std::optional<LineRequest> ChooseLine(const DoorPart& door) {
    const CommandLine& c = door.commandLine;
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
    } else if (door.door32CommType == 2 || (door.door32CommType == 0 && IsSocketDescriptor(door.door32Handle))) {
        // A telnet line whose handle is no socket of ours (-1, or 0 for standard input) is the
        // caller on standard input/output, as some BBS software writes it for a door run that way.
        r.kind = IsSocketDescriptor(door.door32Handle) ? LineRequest::Kind::Socket : LineRequest::Kind::StandardIo;
        r.handle = door.door32Handle;
    } else {
        r.kind = LineRequest::Kind::Serial;
        r.device = SerialDevicePath(door.portText);
        if (r.device.empty()) return std::nullopt;
    }
    return r;
}

void OpenCallerLine(SessionState& s) {
    const std::optional<LineRequest> request = ChooseLine(s.door);
    if (s.door.useFossil != 0) {
        // The BBS plays the FOSSIL driver: it answers when the caller is on standard input/output.
        std::unique_ptr<Line> line = s.platform.lineFactory(*request);
        if (line) {
            s.door.useFossil = kFossilAnswer;
            Adopt(s.platform, std::move(line));
            s.platform.console.write("Using Dectected Fossil...");
            Pause(s, 1, true);
        } else {
            s.platform.console.write("Fossil Error #" + std::to_string(s.door.useFossil) +
                                     " / Shutting Down Door...\r\n");
            s.platform.console.write("Try Door Using Standard COM Port Addressing...");
            Pause(s, 5, true);
            s.door.startupStage = 0;
            throw RunTimeError{kErrFossil};
        }
    } else if (request) {
        std::unique_ptr<Line> line = s.platform.lineFactory(*request);
        if (!line) throw RunTimeError{kErrLineIO};
        Adopt(s.platform, std::move(line));
    }
    // A lost carrier never raises an error in the line: the door checks the carrier itself.
    s.door.portOpen = true;
}

std::string ResolveDropFilePath(const DoorPart& door) {
    std::string path = door.dropFilePath;
    const std::string& given = door.commandLine.dropFile;
    if (!given.empty()) {
        if (given.back() == '/' || IsFolder(given)) {
            path = given + (given.back() == '/' ? "" : "/") + door.config.dropFileName;
        } else {
            path = given;
        }
    }
    auto [folder, name] = SplitPath(path);
    return FindFileIgnoringCase(folder, name);
}

}  // namespace quill
