/*
 * Turns the monitor messages into bytes and back: a status is its tag and four tab-separated
 * fields, keys are their tag and the key bytes run together, and a screen is a five-byte header
 * and whole rows of fixed size. Each decoder checks the whole message before it fills in anything,
 * and returns nullopt, an empty list or false for any message of the wrong shape.
 */
#include "platform/monitor_protocol.h"

#include <algorithm>
#include <charconv>

namespace quill {
namespace {

constexpr char kFieldSeparator = '\t';
constexpr size_t kStatusFields = 4;

// Needed so a tab inside a text cannot make an extra field: "a\tb" is sent as "a b", and the
// status still splits into four.
std::string Clean(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < ' ' || c == 127) c = ' ';
    return out;
}

// Always yields one field more than there are tabs: "a\tb\t" gives "a", "b" and "".
std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t tab = text.find(kFieldSeparator);
        fields.push_back(text.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        text.remove_prefix(tab + 1);
    }
}

}  // namespace

std::string EncodeStatus(const MonitorStatus& status) {
    std::string out(1, kStatusTag);
    out += Clean(status.node);
    out += kFieldSeparator;
    out += Clean(status.caller);
    out += kFieldSeparator;
    out += std::to_string(status.minutesLeft);
    out += kFieldSeparator;
    out += Clean(status.where);
    return out;
}

std::optional<MonitorStatus> DecodeStatus(std::string_view message) {
    if (message.empty() || message[0] != kStatusTag) return std::nullopt;
    const std::vector<std::string_view> fields = SplitFields(message.substr(1));
    if (fields.size() != kStatusFields) return std::nullopt;
    MonitorStatus s;
    s.node = std::string(fields[0]);
    s.caller = std::string(fields[1]);
    const std::string_view minutes = fields[2];
    const auto [end, error] = std::from_chars(minutes.data(), minutes.data() + minutes.size(), s.minutesLeft);
    // The count must fill the whole field: "12x" and "" are refused, while "-3" is read as -3.
    if (error != std::errc() || end != minutes.data() + minutes.size() || minutes.empty()) return std::nullopt;
    s.where = std::string(fields[3]);
    return s;
}

std::string EncodeKeys(const std::vector<std::string>& keys) {
    std::string out(1, kKeysTag);
    for (const std::string& k : keys) out += k;
    return out;
}

// A 0 byte starts a two-byte key: "Ka\0H" gives "a" and the two bytes 0, 'H'. A 0 as the last byte
// has no scan code and is skipped.
std::vector<std::string> DecodeKeys(std::string_view message) {
    std::vector<std::string> keys;
    if (message.empty() || message[0] != kKeysTag) return keys;
    for (size_t i = 1; i < message.size(); ++i) {
        if (message[i] != '\0') {
            keys.emplace_back(1, message[i]);
        } else if (i + 1 < message.size()) {
            keys.push_back(std::string(message.substr(i, 2)));
            ++i;
        }
    }
    return keys;
}

// Each listed row adds kScreenRowSize bytes (its number, then a byte and an attribute for each of
// 80 columns); the row numbers are written as given. A bells count of 300 is sent as 255.
std::string EncodeScreen(const Console& console, const std::vector<int>& rows, int bells) {
    std::string out;
    out.reserve(kScreenHeaderSize + rows.size() * kScreenRowSize);
    out += kScreenTag;
    out += static_cast<char>(console.cursorRow());
    out += static_cast<char>(console.cursorCol());
    out += static_cast<char>(console.cursorVisible() ? kCursorShown : 0);
    out += static_cast<char>(std::clamp(bells, 0, 255));
    for (int r : rows) {
        out += static_cast<char>(r);
        for (int c = 1; c <= Console::kCols; ++c) {
            const Console::Cell cell = console.cell(r, c);
            out += static_cast<char>(cell.ch);
            out += static_cast<char>(cell.attr);
        }
    }
    return out;
}

bool ApplyScreen(std::string_view message, Console& console) {
    if (message.size() < kScreenHeaderSize || message[0] != kScreenTag) return false;
    // Only whole rows are accepted: five header bytes plus two rows (327 bytes) pass, 326 bytes
    // fail. A header with no rows passes and moves only the cursor.
    if ((message.size() - kScreenHeaderSize) % kScreenRowSize != 0) return false;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(message[i]); };
    const int row = byte(1), col = byte(2);
    if (row < 1 || row > Console::kRows || col < 1 || col > Console::kCols) return false;
    for (size_t at = kScreenHeaderSize; at < message.size(); at += kScreenRowSize)
        if (byte(at) < 1 || byte(at) > Console::kRows) return false;

    // All checks are done above, so the console is changed only by a message that is fully valid.
    for (size_t at = kScreenHeaderSize; at < message.size(); at += kScreenRowSize) {
        const int r = byte(at);
        for (int c = 1; c <= Console::kCols; ++c) {
            const size_t cell = at + 1 + 2 * static_cast<size_t>(c - 1);
            console.setCell(r, c, Console::Cell{byte(cell), byte(cell + 1)});
        }
    }
    console.gotoRC(row, col);
    console.showCursor((byte(3) & kCursorShown) != 0);
    const int bells = byte(4);
    if (bells > 0) console.write(std::string(static_cast<size_t>(bells), '\a'));
    return true;
}

}  // namespace quill
