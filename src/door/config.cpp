#include "door/config.h"

#include <cstdlib>

#include "common/errors.h"
#include "common/number.h"
#include "door/startup.h"
#include "platform/files.h"
#include "terminal/error_trap.h"

namespace quill {
namespace {

constexpr size_t kCommentLength = 50;

// Collects text lines from bytes fed in pieces. A line ends at CR LF, LF or CR; a Ctrl-Z ends the
// file as it does in DOS text files. Lines are cut at kMaxConfigLine bytes.
class LineCollector {
public:
    explicit LineCollector(size_t wanted) : wanted_(wanted) {}

    // Done after a Ctrl-Z or once enough lines are in, which stops both feed and the reading in
    // ReadLines.
    bool done() const { return ended_ || lines_.size() >= wanted_; }

    void feed(const char* bytes, size_t n) {
        for (size_t i = 0; i < n && !done(); ++i) {
            char b = bytes[i];
            // afterCr_ outlives a feed call, so a CR LF split across two 4096-byte pieces still
            // ends only one line.
            if (afterCr_) {
                afterCr_ = false;
                if (b == '\n') continue;
            }
            // Finishing before ended_ is set keeps a partial line before the Ctrl-Z: A followed by
            // Ctrl-Z gives the line A.
            if (b == '\x1a') {
                finish();
                ended_ = true;
                return;
            }
            if (b == '\r' || b == '\n') {
                lines_.push_back(std::move(current_));
                current_.clear();
                inLine_ = false;
                afterCr_ = b == '\r';
                continue;
            }
            inLine_ = true;
            // Bytes past kMaxConfigLine are dropped, but the line goes on until its end.
            if (current_.size() < kMaxConfigLine) current_.push_back(b);
        }
    }

    // The last line counts even without a line end.
    void finish() {
        // inLine_ is false right after a line end, so A CR LF gives one line, not a second empty
        // one.
        if (!ended_ && inLine_ && lines_.size() < wanted_) lines_.push_back(std::move(current_));
        current_.clear();
        inLine_ = false;
    }

    // The lines collected; RunTimeError(62) when there are fewer than wanted.
    std::vector<std::string> take() {
        if (lines_.size() < wanted_) throw RunTimeError(kErrPastEndOfFile, "Input past end of file");
        lines_.resize(wanted_);
        return std::move(lines_);
    }

private:
    size_t wanted_;
    std::vector<std::string> lines_;
    std::string current_;
    bool inLine_ = false;
    bool afterCr_ = false;
    bool ended_ = false;
};

// The first `count` lines of an open file, read in pieces so that a huge file costs nothing.
std::vector<std::string> ReadLines(File& file, size_t count) {
    LineCollector lines(count);
    char buf[4096];
    int64_t offset = 0;
    while (!lines.done()) {
        size_t got = file.readAt(offset, buf, sizeof buf);
        // Zero bytes read marks the end of the file; take then reports a short file.
        if (got == 0) break;
        lines.feed(buf, got);
        offset += static_cast<int64_t>(got);
    }
    lines.finish();
    return lines.take();
}

// A setting's number rounded half to even; a number too long to read counts as out of range.
double SettingNumber(const std::string& text) {
    try {
        return RoundHalfEven(LeadingNumber(text));
    } catch (const RunTimeError&) {
        // 1e9 lies outside every range in DeriveGameSettings, so hands and play-ahead take 99 and
        // 31 and the extra days clamp to 32767.
        return 1e9;
    }
}

}  // namespace

std::vector<std::string> SplitConfigLines(const std::string& text, size_t count) {
    LineCollector lines(count);
    lines.feed(text.data(), text.size());
    lines.finish();
    return lines.take();
}

// Only the first pair of percent signs is used, and a single percent sign returns false. An empty
// name, a name holding = or NUL, an unset variable, or one that is blank after trimming leaves the
// value as it is, returning true with found empty. Example: /bbs/node%NODE%/DOOR.SYS with NODE set
// to " 3 " becomes /bbs/node3/DOOR.SYS, and found becomes 3.
bool SubstituteEnvironment(std::string& value, bool wholeValue, std::string& found) {
    found.clear();
    size_t first = value.find('%');
    if (first == std::string::npos) return true;
    size_t second = value.find('%', first + 1);
    if (second == std::string::npos) return false;
    std::string name = value.substr(first + 1, second - first - 1);
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) return true;
    const char* raw = std::getenv(name.c_str());
    if (!raw) return true;
    std::string setting = TrimBlanks(raw);
    if (setting.size() > kMaxConfigLine) setting.resize(kMaxConfigLine);
    if (setting.empty()) return true;
    if (wholeValue) value = setting;
    else value.replace(first, second - first + 1, setting);
    found = setting;
    return true;
}

DoorConfig ParseConfig(const std::vector<std::string>& lines) {
    DoorConfig c;
    // at() throws when fewer than 11 lines are given; ReadDoorConfig's take already refuses fewer
    // than 11.
    c.commPort = TrimBlanks(lines.at(0));
    c.multiNodeText = UpperCase(TrimBlanks(lines.at(1)));
    c.bbsName = TrimBlanks(lines.at(2));
    c.sysopName = TrimBlanks(lines.at(3));
    c.dropFileName = TrimBlanks(lines.at(4));
    c.dropFileDir = TrimBlanks(lines.at(5));
    c.keepLog = TrimBlanks(lines.at(6));
    c.asciiBulletinPath = TrimBlanks(lines.at(7));
    c.ansiBulletinPath = TrimBlanks(lines.at(8));
    c.bbsSoftware = TrimBlanks(lines.at(9));
    c.commentLine = TrimBlanks(lines.at(10));
    if (c.commentLine.size() > kCommentLength) c.commentLine.resize(kCommentLength);
    if (lines.size() > 11) c.handsPerDayText = lines[11];
    if (lines.size() > 12) c.extraDaysText = lines[12];
    if (lines.size() > 13) c.playAheadText = lines[13];
    return c;
}

std::string FormatConfig(const DoorConfig& c) {
    // Writes the fourteen fields in the order ParseConfig reads them, each ended by CR LF.
    const std::string* const lines[14] = {&c.commPort,         &c.multiNodeText, &c.bbsName,     &c.sysopName,
                                          &c.dropFileName,     &c.dropFileDir,   &c.keepLog,     &c.asciiBulletinPath,
                                          &c.ansiBulletinPath, &c.bbsSoftware,   &c.commentLine, &c.handsPerDayText,
                                          &c.extraDaysText,    &c.playAheadText};
    std::string out;
    for (const std::string* line : lines) out += *line + "\r\n";
    return out;
}

bool DeriveDoorConfig(DoorPart& door, const std::vector<std::string>& lines) {
    const DoorConfig parsed = ParseConfig(lines);
    DoorConfig& c = door.config;
    // Lines 12 to 14 are the main program's, read in their own pass.
    const std::string hands = c.handsPerDayText, extra = c.extraDaysText, ahead = c.playAheadText;
    c = parsed;
    c.handsPerDayText = hands;
    c.extraDaysText = extra;
    c.playAheadText = ahead;
    door.multiNode = c.multiNodeText == "Y";
    door.dropFilePath = c.dropFileDir + c.dropFileName;
    door.nodeText.clear();
    if (!door.multiNode) return true;
    std::string found;
    // The port is replaced whole, and the drop path only at its percent part. nodeText comes from
    // the drop path alone, since each call clears found.
    if (!SubstituteEnvironment(c.commPort, true, found)) return false;
    if (!SubstituteEnvironment(door.dropFilePath, false, found)) return false;
    door.nodeText = found;
    return true;
}

void ReadDoorConfig(SessionState& s) {
    std::vector<std::string> lines;
    {
        auto file = s.platform.files.open(s.GameFile(".CFG"), OpenMode::Read, ShareMode::None);
        // If the open throws, the stage stays as it was.
        s.door.startupStage = 2;  // from the open file on, a failure is the configuration's
        lines = ReadLines(*file, 11);
    }
    if (!DeriveDoorConfig(s.door, lines)) StartupFailure(s);
}

void SplitCommPort(DoorPart& door) {
    const std::string& port = door.config.commPort;
    // A device path (/dev/ttyUSB0) is the port itself, not a port and an IRQ.
    size_t slash = port.empty() || port[0] == '/' ? std::string::npos : port.find('/');
    if (slash == std::string::npos) {
        door.portText = port;
        door.irqText.clear();
    } else {
        door.portText = port.substr(0, slash);
        door.irqText = port.substr(slash + 1);
    }
}

void DeriveGameSettings(DoorPart& door, const std::string& line12, const std::string& line13,
                        const std::string& line14) {
    door.config.handsPerDayText = line12;
    door.config.extraDaysText = line13;
    door.config.playAheadText = line14;
    double hands = SettingNumber(line12);
    // Values below 1 or above 99 become 99, so 0 and 150 both give 99.
    door.handsPerDay = static_cast<int16_t>(hands < 1 || hands > 99 ? 99 : hands);
    double extra = SettingNumber(line13);
    if (extra > 32767) extra = 32767;
    if (extra < -32768) extra = -32768;
    door.extraDaysPerDay = static_cast<int16_t>(extra);
    double ahead = SettingNumber(line14);
    // Outside 1 to 31 the start day becomes 31.
    door.playAheadStartDay = static_cast<int16_t>(ahead < 1 || ahead > 31 ? 31 : ahead);
}

void ReadGameSettings(SessionState& s) {
    ShareMode share = NodeShare(s.door.multiNode, ShareMode::DenyNone);
    std::vector<std::string> lines = WithShareRetry(s, [&] {
        auto file = s.platform.files.open(s.GameFile(".CFG"), OpenMode::Read, share);
        return ReadLines(*file, 14);
    });
    // Indexes 11 to 13 exist because take throws unless all 14 lines were read.
    DeriveGameSettings(s.door, lines[11], lines[12], lines[13]);
}

}  // namespace quill
