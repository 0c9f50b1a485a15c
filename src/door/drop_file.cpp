#include "door/drop_file.h"

#include <cmath>
#include <cstdint>

#include "common/errors.h"
#include "common/number.h"
#include "door/config.h"
#include "door/startup.h"
#include "platform/files.h"
#include "terminal/error_trap.h"

namespace quill {
namespace {

constexpr int kMostMinutes = 32767;

// CALLINFO.BBS line 2: the connection speed as a code.
constexpr const char* kCallInfoSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL", "38400", "57400"};

// Collects the lines of a drop file from bytes fed in pieces. A CR counts as a line end only
// together with the LF after it, so a CR is held back until the next byte (which may come in
// the next piece) shows what it is.
class DropFileLineReader {
public:
    bool ended() const { return ended_; }

    void feed(const char* bytes, size_t n) {
        for (size_t i = 0; i < n && !ended_; ++i) take(bytes[i]);
    }

    std::vector<std::string> finish() {
        if (pendingCr_) {
            pendingCr_ = false;
            add('\r');
        }
        if (inLine_) endLine();
        return std::move(lines_);
    }

private:
    void take(char b) {
        if (b == '\x1a') {
            ended_ = true;
            return;
        }
        if (pendingCr_) {
            pendingCr_ = false;
            if (b == '\n') {
                endLine();
                return;
            }
            add('\r');
        }
        if (b == '\n') {
            startLine();
            endLine();
        } else if (b == '\r') {
            startLine();
            pendingCr_ = true;
        } else {
            add(b);
        }
    }

    // The first byte of a line: one line more than the table holds is an error.
    void startLine() {
        if (inLine_) return;
        if (lines_.size() >= kDropFileLines) throw RunTimeError(kErrTooManyDropFileLines, "Subscript out of range");
        inLine_ = true;
    }

    void add(char b) {
        startLine();
        if (current_.size() < kMaxDropFileLine) current_.push_back(b);
    }

    void endLine() {
        lines_.push_back(std::move(current_));
        current_.clear();
        inLine_ = false;
    }

    std::vector<std::string> lines_;
    std::string current_;
    bool inLine_ = false;
    bool pendingCr_ = false;
    bool ended_ = false;
};

// The lines of an open drop file, read in pieces so that a huge file never sits in memory.
std::vector<std::string> ReadLines(File& file) {
    DropFileLineReader reader;
    char buf[4096];
    int64_t offset = 0;
    while (!reader.ended()) {
        size_t got = file.readAt(offset, buf, sizeof buf);
        if (got == 0) break;
        reader.feed(buf, got);
        offset += static_cast<int64_t>(got);
    }
    return reader.finish();
}

// Line `number` (from 1); a line the file does not have reads as empty.
const std::string& LineAt(const std::vector<std::string>& lines, size_t number) {
    static const std::string kMissing;
    return number >= 1 && number <= lines.size() ? lines[number - 1] : kMissing;
}

// The leading number of a line, rounded half to even. A number too long to read is taken as
// very large, so that it lands on the upper limit of whatever it is used for.
double NumberIn(const std::string& line) {
    try {
        return RoundHalfEven(LeadingNumber(line));
    } catch (const RunTimeError&) {
        return 1e18;
    }
}

int Clamp(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}

// A drop file may say anything: the minutes handed on stay within 0 and the largest 16-bit count.
int MinutesIn(const std::string& line) { return Clamp(NumberIn(line), 0, kMostMinutes); }

// Control bytes from a drop file would act on the caller's terminal, the sysop's screen and the
// logs: every one becomes a blank.
std::string Printable(std::string text) {
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = ' ';
    }
    return text;
}

// The alias line when the ALIAS word asks for it and the line holds a name, else the name line.
const std::string& NameOrAlias(const std::string& name, const std::string& alias, bool useAlias) {
    return useAlias && !TrimBlanks(alias).empty() ? alias : name;
}

DropFileCaller FromCallInfo(const std::vector<std::string>& l) {
    DropFileCaller c;
    c.callerName = LineAt(l, 1);
    c.minutes = MinutesIn(LineAt(l, 5));
    c.displayMode = LineAt(l, 6) == "COLOR" ? 1 : 0;
    c.local = LineAt(l, 28) == "LOCAL";
    double code = NumberIn(LineAt(l, 2));
    if (code >= 0 && code <= 7) c.baudText = kCallInfoSpeeds[static_cast<int>(code)];
    return c;
}

DropFileCaller FromSfDoors(const std::vector<std::string>& l) {
    DropFileCaller c;
    c.callerName = LineAt(l, 2);
    c.minutes = MinutesIn(LineAt(l, 7));
    c.displayMode = UpperCase(TrimBlanks(LineAt(l, 10))) == "TRUE" ? 1 : 0;
    c.local = NumberIn(LineAt(l, 5)) == 0;
    c.baudText = TrimBlanks(LineAt(l, 5));
    return c;
}

DropFileCaller FromDoorSys(const std::vector<std::string>& l, bool useAlias) {
    DropFileCaller c;
    c.callerName = NameOrAlias(LineAt(l, 10), LineAt(l, 36), useAlias);
    c.minutes = MinutesIn(LineAt(l, 19));
    const std::string& graphics = LineAt(l, 20);
    c.ripCaller = graphics == "RIP";
    c.displayMode = graphics == "GR" || c.ripCaller ? 1 : 0;
    c.local = LineAt(l, 1) == "COM0:";
    c.baudText = TrimBlanks(LineAt(l, 2));
    return c;
}

DropFileCaller FromChainTxt(const std::vector<std::string>& l, bool useAlias) {
    DropFileCaller c;
    c.callerName = NameOrAlias(LineAt(l, 3), LineAt(l, 2), useAlias);
    c.minutes = Clamp(std::trunc(NumberIn(LineAt(l, 16)) / 60), 0, kMostMinutes);
    c.displayMode = NumberIn(LineAt(l, 14)) == 1 ? 1 : 0;
    c.local = LineAt(l, 20) == "KB";
    c.baudText = TrimBlanks(LineAt(l, 20));
    return c;
}

DropFileCaller FromDorInfo(const std::vector<std::string>& l) {
    DropFileCaller c;
    c.callerName = TrimBlanks(LineAt(l, 7)) + " " + TrimBlanks(LineAt(l, 8));
    c.minutes = MinutesIn(LineAt(l, 12));
    c.displayMode = LineAt(l, 10) == "0" ? 0 : 1;
    c.local = LineAt(l, 4) == "COM0";
    // "38400 BAUD,N,8,1": the speed is the first word.
    std::string speedLine = TrimBlanks(LineAt(l, 5));
    c.baudText = TrimBlanks(speedLine.substr(0, speedLine.find(' ')));
    return c;
}

DropFileCaller FromDoor32(const std::vector<std::string>& l, bool useAlias) {
    DropFileCaller c;
    c.callerName = NameOrAlias(LineAt(l, 6), LineAt(l, 7), useAlias);
    c.minutes = MinutesIn(LineAt(l, 9));
    c.displayMode = NumberIn(LineAt(l, 10)) >= 1 ? 1 : 0;
    c.door32CommType = static_cast<int16_t>(Clamp(NumberIn(LineAt(l, 1)), INT16_MIN, INT16_MAX));
    c.door32Handle = Clamp(NumberIn(LineAt(l, 2)), INT32_MIN, INT32_MAX);
    // Comm type 0 is the console, unless the handle turns out to be an open connection; that is
    // decided when the line is opened.
    c.local = c.door32CommType == 0;
    c.baudText = TrimBlanks(LineAt(l, 3));
    c.nodeText = TrimBlanks(Printable(LineAt(l, 11)));
    return c;
}

}  // namespace

DropFileFormat SelectDropFileFormat(const std::string& dropFileName) {
    const std::string upper = UpperCase(dropFileName);
    if (upper == "CALLINFO.BBS") return DropFileFormat::CallInfo;
    if (upper == "SFDOORS.DAT") return DropFileFormat::SfDoors;
    if (upper == "DOOR.SYS") return DropFileFormat::DoorSys;
    if (upper == "CHAIN.TXT") return DropFileFormat::ChainTxt;
    // Any node digit, but only as the setup program stores it: in capitals.
    if (dropFileName.compare(0, 7, "DORINFO") == 0) return DropFileFormat::DorInfo;
    if (upper == "DOOR32.SYS") return DropFileFormat::Door32;
    return DropFileFormat::Unknown;
}

std::vector<std::string> SplitDropFileLines(std::string_view bytes) {
    DropFileLineReader reader;
    reader.feed(bytes.data(), bytes.size());
    return reader.finish();
}

DropFileCaller InterpretDropFile(DropFileFormat format, const std::vector<std::string>& lines, bool useAlias) {
    DropFileCaller c;
    switch (format) {
        case DropFileFormat::CallInfo: c = FromCallInfo(lines); break;
        case DropFileFormat::SfDoors: c = FromSfDoors(lines); break;
        case DropFileFormat::DoorSys: c = FromDoorSys(lines, useAlias); break;
        case DropFileFormat::ChainTxt: c = FromChainTxt(lines, useAlias); break;
        case DropFileFormat::DorInfo: c = FromDorInfo(lines); break;
        case DropFileFormat::Door32: c = FromDoor32(lines, useAlias); break;
        case DropFileFormat::Unknown: break;
    }
    c.callerName = Printable(std::move(c.callerName));
    c.speedText = TrimBlanks(Printable(std::move(c.baudText)));
    c.baudText = c.local ? "Local" : c.speedText;
    return c;
}

void ReadDropFile(SessionState& s) {
    const ShareMode share = NodeShare(s.door.multiNode, ShareMode::DenyNone);
    // The file is closed again before any line is looked at.
    const std::vector<std::string> lines = WithShareRetry(s, [&] {
        auto file = s.platform.files.open(s.door.dropFilePath, OpenMode::Read, share);
        s.door.startupStage = 4;
        return ReadLines(*file);
    });

    const DropFileFormat format = SelectDropFileFormat(s.door.config.dropFileName);
    if (format == DropFileFormat::Unknown) {
        s.door.startupStage = 10;
        StartupFailure(s);
    }
    const DropFileCaller c = InterpretDropFile(format, lines, s.door.useAlias);
    s.door.callerName = c.callerName;
    SetTimeLimit(s, c.minutes);
    s.screen.displayMode = c.displayMode;
    s.door.ripCaller = c.ripCaller;
    s.door.localMode = c.local;
    s.door.baudText = c.baudText;
    s.door.dropFileSpeed = c.speedText;
    s.door.door32CommType = c.door32CommType;
    s.door.door32Handle = c.door32Handle;
    if (!c.nodeText.empty()) s.door.nodeText = c.nodeText;
}

}  // namespace quill
