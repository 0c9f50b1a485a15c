// The instructions (.HPS), shown page by page, and the title picture (.ANS colour, .ASC monochrome).
#include "terminal/help_art.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/colours.h"
#include "message_numbers.h"
#include "common/errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "terminal/error_trap.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

constexpr int kPageLines = 18;       // help text occupies rows 4 to 21
constexpr int kFirstTextRow = 4;
constexpr int kLastTextRow = 21;
constexpr int kPromptRow = 23;
constexpr int kEndPromptColumn = 26;  // the end prompt is blanked from here on
constexpr int kArtPieces = 23;
constexpr int kWipeSteps = 12;
// One tick of the PC's clock (its timer runs at 1,193,182 Hz and ticks every 65,536 counts): a wipe
// step shows for as long as one tick, about 55 ms.
constexpr double kWipeStepSeconds = 65536.0 / 1193182.0;
constexpr double kArtPauseSeconds = 5;
constexpr int kWipeAttribute = 7;

ShareMode ReadShare(const SessionState& s) { return NodeShare(s.door.multiNode, ShareMode::DenyNone); }

// The whole file in one open-read-close sequence (refused shared access retried).
std::string ReadGameFile(SessionState& s, const std::string& path) {
    return WithShareRetry(s, [&] {
        auto file = s.platform.files.open(path, OpenMode::Read, ReadShare(s));
        return file->readAll();
    });
}

constexpr char kEndOfFile = '\x1a';

// Help lines: CR LF, a lone CR or a lone LF ends a line; the last line needs no line end. A Ctrl-Z
// ends the text, as in any DOS text file: nothing after it is shown.
std::vector<std::string> SplitLines(std::string_view text) {
    if (size_t end = text.find(kEndOfFile); end != std::string_view::npos) text = text.substr(0, end);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// A help line made safe for both screens: tabs to the next multiple of 8, every other control
// byte (NUL, ESC, BS, XOFF ...) a blank, so the text can neither move the cursor nor send codes.
// Bytes 1 to 6 stay: the faces and the card suits, which the game's own screens send too.
std::string PlainText(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (unsigned char c : line) {
        if (c == '\t') {
            do out += ' ';
            while (out.size() % 8 != 0);
        } else if ((c < 32 && (c == 0 || c > 6)) || c == 127) {
            out += ' ';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool IsKey(const std::string& key, char upper) {
    return key.size() == 1 && (key[0] == upper || key[0] == upper + ('a' - 'A'));
}

// A picture leaves both screens in its own colours (maybe blinking or reversed): after it, the
// caller's attributes are reset and both sides get the door's current colours again.
void RestoreColours(SessionState& s, std::string_view shown) {
    if (shown.empty()) return;
    if (!s.door.localMode) {
        CheckCarrier(s);
        SendToCaller(s, "\x1b[0m");
    }
    SetColour(s, s.screen.currentForeground, s.screen.currentBackground);
}

}  // namespace

void ScrollBlock(Console& console, int top, int left, int bottom, int right, int lines, int attribute) {
    console.scrollBlock(top, left, bottom, right, lines, static_cast<uint8_t>(attribute & 0xFF));
}

void ShowHelp(SessionState& s, int textColour) {
    s.table.atTable = false;
    ShowMessage(s, kMsgHelpFrame, true);
    const std::vector<std::string> lines = SplitLines(ReadGameFile(s, s.GameFile(".HPS")));

    int lineCount = 0;
    int column = 1;
    for (const std::string& raw : lines) {
        ++lineCount;
        std::string text = PlainText(raw);
        if (!text.empty() && text[0] == '~') {
            text[0] = ' ';
            // A centring line longer than the screen starts at the left edge.
            column = 40 - static_cast<int>(text.size() / 2);
            if (column < 1) column = 1;
        }
        // Nothing may reach past column 80: the line would wrap onto the next one.
        const size_t room = static_cast<size_t>(81 - column);
        if (text.size() > room) text.resize(room);
        PrintAt(s, text, lineCount + kFirstTextRow - 1, column, textColour, kKeepColour, 0);

        if (lineCount == kPageLines) {
            lineCount = 0;
            ShowMessage(s, kMsgHelpMore, false);
            ReadKey(s, kFilterAlnum);
            if (IsKey(s.screen.lastInput, 'A')) return;
            ClearToLineEnd(s, kFirstTextRow, 1, kLastTextRow);
            ClearToLineEnd(s, kPromptRow, 1, kPromptRow);
        }
    }
    ShowMessage(s, kMsgHelpEnd, false);
    ReadKey(s, kFilterAlnum);
    ClearToLineEnd(s, kPromptRow, kEndPromptColumn, kPromptRow);
}

void ShowTitleArt(SessionState& s) {
    std::string extension;
    if (s.screen.displayMode == 1) extension = ".ANS";
    else if (s.screen.displayMode == 2) extension = ".ASC";
    else return;
    const std::string path = s.GameFile(extension);
    if (!s.platform.files.exists(path)) return;

    ClearScreen(s);
    std::string art;
    try {
        art = ReadGameFile(s, path);
    } catch (const RunTimeError& e) {
        if (e.number != kErrFileNotFound) throw;
        return;  // deleted since it was found: a missing picture is no error
    }
    if (!art.empty()) art.pop_back();  // the end-of-file byte
    // The screen is already clear: the picture's own clear-screen goes.
    if (size_t at = art.find("\x1b[2J"); at != std::string::npos) art.erase(at, 4);

    const std::string_view content = art;
    const size_t pieceLength = content.size() / kArtPieces;
    for (int i = 0; i < kArtPieces; ++i) {
        std::string_view piece = content.substr(static_cast<size_t>(i) * pieceLength, pieceLength);
        s.platform.console.writeAnsi(piece);
        Present(s.platform);
        s.screen.lastInput = ReadLocalKey(s);
        if (!s.door.localMode) {
            CheckCarrier(s);
            s.screen.lastInput = ReadRemoteByte(s);
            SendToCaller(s, piece);
        }
        if (IsKey(s.screen.lastInput, 'S')) {
            RestoreColours(s, content.substr(0, static_cast<size_t>(i + 1) * pieceLength));
            return;
        }
    }
    std::string_view remainder = content.substr(static_cast<size_t>(kArtPieces) * pieceLength);
    if (!remainder.empty()) {
        s.platform.console.writeAnsi(remainder);
        if (!s.door.localMode) {
            CheckCarrier(s);
            SendToCaller(s, remainder);
        }
    }
    RestoreColours(s, content);
    Present(s.platform);

    Pause(s, kArtPauseSeconds, true);

    // Local wipe: the upper half's bands move down, up, down, up, down and the lower half's the
    // other way, one line a tick, until rows 1 to 23 are blank.
    for (int step = 0; step < kWipeSteps; ++step) {
        for (int band = 0; band < 5; ++band)
            ScrollBlock(s.platform.console, 1, band * 16 + 1, 12, band * 16 + 16, band % 2 == 0 ? -1 : 1,
                        kWipeAttribute);
        for (int band = 0; band < 5; ++band)
            ScrollBlock(s.platform.console, 13, band * 16 + 1, 23, band * 16 + 16, band % 2 == 0 ? 1 : -1,
                        kWipeAttribute);
        Present(s.platform);
        Pause(s, kWipeStepSeconds, false);
    }
}

}  // namespace quill
