// The text library: numbered messages with colour, cursor and jump codes and "@" macro fields.
//
// A message is first read and checked whole, then drawn. Every fault of the file (missing file,
// an index entry or a text outside the file, a bad length, an unclosed macro field, a code cut
// short) is raised as a RunTimeError before the first byte of the message reaches either screen.
#include "terminal/text_library.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/colours.h"
#include "common/errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "terminal/line_io.h"
#include "terminal/error_trap.h"
#include "terminal/output.h"

namespace quill {
namespace {

constexpr char kEsc = 27;

// One step of drawing a message.
struct Step {
    enum Kind { Run, Check, Foreground, Background, Jump, Position, Field } kind;
    std::string text;  // Run: the bytes; Field: the field from "@" to "@"
    int a = 0, b = 0;  // colour, jump count, or row and column
};

int CodeValue(char c) { return c == '0' ? 0 : static_cast<unsigned char>(c); }

// Splits a message text into the runs, codes and fields it is drawn in, with an abort check
// wherever the drawing may stop.
std::vector<Step> ParseMessage(const std::string& t) {
    std::vector<Step> steps;
    std::string pending;
    auto flush = [&] {
        if (!pending.empty()) steps.push_back({Step::Run, pending});
        pending.clear();
    };
    auto check = [&] { steps.push_back({Step::Check, {}}); };
    size_t i = 0;
    const size_t n = t.size();
    while (i < n) {
        char b = t[i];
        if (b == kEsc) {
            flush();
            check();
            if (i + 1 >= n) break;  // a lone ESC at the very end is dropped
            char code = t[i + 1];
            if (code == 'F' || code == 'B' || code == 'J') {
                if (i + 2 >= n) throw RunTimeError(kErrLibraryBadText, "text library: escape code cut short");
                Step::Kind k = code == 'F' ? Step::Foreground : code == 'B' ? Step::Background : Step::Jump;
                int v = code == 'J' ? static_cast<unsigned char>(t[i + 2]) : CodeValue(t[i + 2]);
                steps.push_back({k, {}, v});
                check();
                i += 3;
            } else if (code == 'P') {
                if (i + 3 >= n) throw RunTimeError(kErrLibraryBadText, "text library: escape code cut short");
                steps.push_back({Step::Position, {}, static_cast<unsigned char>(t[i + 2]),
                                 static_cast<unsigned char>(t[i + 3])});
                check();
                i += 4;
            } else {
                pending += code;  // the ESC is dropped, the byte after it is ordinary text
                i += 2;
            }
        } else if (b == '@') {
            flush();
            size_t close = t.find('@', i + 1);
            if (close == std::string::npos)
                throw RunTimeError(kErrLibraryBadText, "text library: macro field without its closing @");
            steps.push_back({Step::Field, t.substr(i, close - i + 1)});
            check();
            i = close + 1;
        } else {
            pending += b;
            ++i;
        }
    }
    flush();
    check();
    return steps;
}

int32_t Le32(const unsigned char* p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

// Stops an interruptible message when the key polled by the last output is one of abortKeys.
bool AbortRequested(const ScreenPart& screen) {
    return screen.pollAfterOutput && !screen.lastInput.empty() &&
           screen.abortKeys.find(screen.lastInput) != std::string::npos;
}

}  // namespace

std::string ReadLibraryText(SessionState& s, int number) {
    if (number < 1) throw RunTimeError(kErrLibraryBadNumber, "text library: message number below 1");
    return WithShareRetry(s, [&]() -> std::string {
        auto file = s.platform.files.open(s.GameFile(".SLB"), OpenMode::Read,
                                 NodeShare(s.door.multiNode, ShareMode::DenyNone));
        const int64_t size = file->size();
        const int64_t at = (static_cast<int64_t>(number) - 1) * static_cast<int64_t>(kLibraryEntrySize);
        std::array<unsigned char, kLibraryEntrySize> entry{};
        if (at + static_cast<int64_t>(kLibraryEntrySize) > size ||
            file->readAt(at, entry.data(), entry.size()) != entry.size())
            throw RunTimeError(kErrLibraryPastEnd,
                               "text library: message " + std::to_string(number) + " not in the index");
        const int32_t position = Le32(entry.data());
        // Only the low 16 bits of the length count, as a signed 16-bit number.
        const int16_t length = static_cast<int16_t>(static_cast<uint32_t>(Le32(entry.data() + 4)) & 0xFFFFu);
        if (length < 0) throw RunTimeError(kErrLibraryBadText, "text library: negative text length");
        if (position < 1) throw RunTimeError(kErrLibraryBadNumber, "text library: text position below 1");
        if (static_cast<int64_t>(position) - 1 + length > size)
            throw RunTimeError(kErrLibraryPastEnd, "text library: message text past the end of the file");
        std::string text(static_cast<size_t>(length), '\0');
        if (length > 0 && file->readAt(position - 1, text.data(), text.size()) != text.size())
            throw RunTimeError(kErrLibraryPastEnd, "text library: message text past the end of the file");
        return text;
    });
}

std::string MacroFieldText(const SessionState& s, std::string_view field) {
    const size_t width = field.size();
    size_t keyword = 0;
    while (keyword < kMacroKeywords.size() && field.find(kMacroKeywords[keyword]) == std::string_view::npos) ++keyword;
    std::string value;
    switch (keyword) {
        case 0: value = s.door.gameName; break;
        case 1: value = "Version " + s.door.version; break;
        case 2: value = s.door.copyright; break;
        case 3: value = s.door.config.bbsSoftware; break;
        case 4: value = s.door.config.commentLine.substr(0, 50); break;
        case 5: return std::to_string(s.time.adjMinutes);  // as wide as the number itself
        case 6: value = s.door.config.sysopName; break;
        case 7: value = s.door.config.bbsName; break;
        case 8: value = s.door.config.bbsName; break;
        case 9: value = s.door.config.sysopName; break;
        case 10: value = s.door.baseFileName; break;
        default: break;  // no keyword: the field's width in spaces
    }
    std::string out(width, ' ');
    size_t start = 0;
    if (field.find('~') != std::string_view::npos) {
        const int64_t w = static_cast<int64_t>(width), len = static_cast<int64_t>(value.size());
        start = static_cast<size_t>(std::max<int64_t>(1, (w - len + 1) / 2) - 1);
    }
    if (start < width) out.replace(start, std::min(value.size(), width - start), value, 0, width - start);
    return out;
}

void ShowMessage(SessionState& s, int number, bool clearFirst) {
    // Read and check everything first: a damaged library shows nothing of the message.
    const std::vector<Step> steps = ParseMessage(ReadLibraryText(s, number));
    if (clearFirst) ClearScreen(s);
    for (const Step& st : steps) {
        switch (st.kind) {
            case Step::Run: PrintHere(s, st.text, kKeepColour, kKeepColour); break;
            case Step::Check:
                if (AbortRequested(s.screen)) return;
                break;
            case Step::Foreground: SetColour(s, st.a, kKeepColour); break;
            case Step::Background: SetColour(s, kKeepColour, st.a); break;
            case Step::Jump: PrintHere(s, std::string("\x1bJ") + std::to_string(st.a), kKeepColour, kKeepColour); break;
            case Step::Position: PrintAt(s, "", st.a, st.b, kKeepColour, kKeepColour, 0); break;
            case Step::Field: PrintHere(s, MacroFieldText(s, st.text), kKeepColour, kKeepColour); break;
        }
    }
    if (s.screen.endAfterMessage) {
        // A fatal message: the program ends here, without the session end.
        s.platform.console.setForeground(7);
        s.platform.console.setBackground(0);
        Present(s.platform);
        if (s.door.portOpen) {
            ClosePort(s);
            s.door.portOpen = false;
        }
        throw ProgramExit{0};
    }
}

void ShowConsoleMessage(SessionState& s, int number, bool clearFirst) {
    const std::vector<Step> steps = ParseMessage(ReadLibraryText(s, number));
    Console& c = s.platform.console;
    if (clearFirst) {
        c.setBackground(0);
        c.clearWindow();
    }
    for (const Step& st : steps) {
        switch (st.kind) {
            case Step::Run: c.write(st.text); break;
            case Step::Check: break;
            case Step::Foreground:
                if (st.a == 16) c.clearWindow();
                else if (st.a >= 0 && st.a <= 15) c.setForeground(st.a);
                break;
            case Step::Background:
                if (st.a >= 0 && st.a <= 7) c.setBackground(st.a);
                break;
            case Step::Jump: c.write(std::string(static_cast<size_t>(st.a), ' ')); break;
            case Step::Position:
                c.gotoRC(st.a, st.b);
                c.showCursor(false);
                break;
            case Step::Field: c.write(MacroFieldText(s, st.text)); break;
        }
    }
}

}  // namespace quill
