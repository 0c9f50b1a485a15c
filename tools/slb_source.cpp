/*
 * Turns a folder of UTF-8 message sources into the text library image and a header of message
 * numbers. LoadMessageFolder picks the numbered .txt files and passes each file's text to
 * CompileMessageSource. That function converts plain text to CP437, turns brace codes into ESC
 * sequences through CompileCode and line breaks into CR LF, then checks the result with
 * CheckMessageText. BuildLibrary lays the compiled texts out behind one 28-byte index entry per
 * number, and MessageNumbersHeader names each number after its label. Errors are thrown as
 * std::runtime_error carrying the source line and, once they pass through the loader, the file
 * name.
 */
#include "tools/slb_source.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/cp437.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

// Every compile error passes through here, so each message starts with "line N: ", and the loader
// later puts the file name in front of that.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Accepts only decimal digits and stops as soon as the value passes 255, so long digit strings
// fail before int can overflow; "256" fails at its third digit, since 25*10+6 = 256.
int ParseInt(std::string_view t, int line) {
    if (t.empty()) Fail(line, "missing number");
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') Fail(line, "bad number '" + std::string(t) + "'");
        v = v * 10 + (c - '0');
        if (v > 255) Fail(line, "number above 255");
    }
    return v;
}

std::string Trim(std::string_view t) {
    size_t a = 0, b = t.size();
    while (a < b && t[a] == ' ') ++a;
    while (b > a && t[b - 1] == ' ') --b;
    return std::string(t.substr(a, b - a));
}

// Maps the inside of one brace pair to its bytes. F, B and J add one value byte after ESC and the
// letter, and P adds two, which are the lengths CheckMessageText skips.
std::string CompileCode(std::string_view code, int line) {
    std::string c = Trim(code);
    auto arg = [&](size_t from) { return Trim(std::string_view(c).substr(from)); };
    if (c == "ESC") return "\x1b";
    if (c == "CR") return "\r";
    if (c == "LF") return "\n";
    if (c == "BEL") return "\x07";
    if (c == "@") return "\x1b@";  // a literal "@": the door drops the ESC and shows the byte after it
    if (!c.empty() && c[0] == '#') return std::string(1, static_cast<char>(ParseInt(arg(1), line)));
    if (!c.empty() && (c[0] == 'F' || c[0] == 'B')) {
        int v = ParseInt(arg(1), line);
        if (v > (c[0] == 'F' ? 16 : 7)) Fail(line, "colour out of range in {" + c + "}");
        std::string out = "\x1b";
        out += c[0];
        // Colour 0 is written as the character "0" rather than a zero byte, so {F 0} gives ESC F
        // "0" while {F 14} gives ESC F 0x0E.
        out += v == 0 ? '0' : static_cast<char>(v);
        return out;
    }
    if (!c.empty() && c[0] == 'J') {
        int v = ParseInt(arg(1), line);
        if (v < 1 || v > 80) Fail(line, "jump out of range in {" + c + "}");
        return std::string("\x1bJ") + static_cast<char>(v);
    }
    if (!c.empty() && c[0] == 'P') {
        std::string a = arg(1);
        size_t comma = a.find(',');
        if (comma == std::string::npos) Fail(line, "{P row,col} needs a comma");
        int r = ParseInt(Trim(std::string_view(a).substr(0, comma)), line);
        int col = ParseInt(Trim(std::string_view(a).substr(comma + 1)), line);
        // Row and column go out as raw bytes, so column 64 becomes the byte "@"; CheckMessageText
        // skips it as part of the code, not as a field opener.
        if (r < 1 || r > 25 || col < 1 || col > 80) Fail(line, "position out of range in {" + c + "}");
        return std::string("\x1bP") + static_cast<char>(r) + static_cast<char>(col);
    }
    Fail(line, "unknown code {" + c + "}");
}

// Walks the compiled text as the door does and rejects what the door could not draw: an "@"
// without its partner, a field that names no value or runs over a line break, a code cut short.
void CheckMessageText(const std::string& t, const std::vector<int>& lineOf) {
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '\x1b') {
            char code = i + 1 < t.size() ? t[i + 1] : '\0';
            // ESC codes are skipped whole: F, B and J take 3 bytes, P takes 4 and any other takes
            // 2, so the ESC @ from {@} and the coordinate bytes of a P code are never read as
            // fields.
            size_t len = (code == 'F' || code == 'B' || code == 'J') ? 3 : code == 'P' ? 4 : 2;
            // A lone ESC at the very end reads code '\0' with length 2, which runs past the end
            // and fails here too.
            if (i + len > t.size()) Fail(lineOf[i], "escape code cut short at the end of the message");
            i += len;
            continue;
        }
        if (t[i] == '@') {
            size_t close = t.find('@', i + 1);
            if (close == std::string::npos)
                Fail(lineOf[i], "\"@\" opens a macro field that is never closed (write {@} for a literal @)");
            std::string field = t.substr(i, close - i + 1);
            // The field includes both "@". For "mail me@home or @work" it is "@home or @", which
            // holds no keyword and fails below.
            if (field.find_first_of("\r\n") != std::string::npos)
                Fail(lineOf[i], "macro field " + field.substr(0, field.find_first_of("\r\n")) +
                                    "... runs over a line break (write {@} for a literal @)");
            bool named = false;
            // A field counts as named when any entry of kMacroKeywords occurs anywhere inside it,
            // so "~" padding around the name is allowed.
            for (std::string_view k : kMacroKeywords) named = named || field.find(k) != std::string::npos;
            if (!named) Fail(lineOf[i], "macro field " + field + " names no value (write {@} for a literal @)");
            i = close + 1;
            continue;
        }
        ++i;
    }
}

}  // namespace

std::string CompileMessageSource(std::string_view src) {
    // Drop one final line break; keep everything else.
    if (!src.empty() && src.back() == '\n') src.remove_suffix(1);
    if (!src.empty() && src.back() == '\r') src.remove_suffix(1);
    std::string out;
    std::vector<int> lineOf;  // the source line of every byte of `out`
    int line = 1;
    size_t i = 0;
    std::string plain;  // pending UTF-8 text of the current line, converted to CP437 in runs
    // Bytes reach out only through emit, so lineOf stays exactly as long as out and any byte
    // offset maps back to its source line.
    auto emit = [&](const std::string& bytes) {
        out += bytes;
        lineOf.insert(lineOf.end(), bytes.size(), line);
    };
    // Pending text is flushed before every code and line break so that bytes keep source order.
    // UTF-8 multibyte sequences never contain the ASCII bytes that trigger a flush, so each run
    // given to Utf8ToCp437 holds whole characters.
    auto flush = [&] {
        emit(Utf8ToCp437(plain));
        plain.clear();
    };
    while (i < src.size()) {
        char ch = src[i];
        if (ch == '{') {
            // A doubled brace is text, so "{{F 1}" yields "{F 1}", with the later "}" kept as a
            // plain character.
            if (i + 1 < src.size() && src[i + 1] == '{') {
                plain += '{';
                i += 2;
                continue;
            }
            size_t close = src.find('}', i);
            if (close == std::string_view::npos) Fail(line, "unclosed {");
            flush();
            emit(CompileCode(src.substr(i + 1, close - i - 1), line));
            i = close + 1;
            continue;
        }
        // A backslash before CR, LF or CR LF joins the lines. The backslash and the break produce
        // no bytes, but the line counter still advances for later errors.
        if (ch == '\\' && i + 1 < src.size() && (src[i + 1] == '\n' || src[i + 1] == '\r')) {
            flush();
            i += 1;
            if (src[i] == '\r') ++i;
            if (i < src.size() && src[i] == '\n') ++i;
            ++line;
            continue;
        }
        // Lone CRs are dropped and only LF decides a break, so CR LF sources and LF sources
        // compile alike.
        if (ch == '\r') {
            ++i;
            continue;
        }
        if (ch == '\n') {
            flush();
            emit("\r\n");
            ++line;
            ++i;
            continue;
        }
        plain += ch;
        ++i;
    }
    flush();
    CheckMessageText(out, lineOf);
    // The limit applies to the compiled CP437 bytes: 32767 bytes pass and 32768 fail.
    if (out.size() > 32767) throw std::runtime_error("message longer than 32767 bytes");
    return out;
}

std::map<int, SourceMessage> LoadMessageFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<int, SourceMessage> result;
    // Directory order does not matter, because the map sorts by number and the duplicate check
    // fires for whichever file comes second.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        // At least one character must come before ".txt". Files without leading digits, such as
        // readme.txt, are skipped without an error.
        if (name.size() < 5 || name.substr(name.size() - 4) != ".txt") continue;
        size_t digits = 0;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
        if (digits == 0) continue;
        // Leading zeros are ignored, so "12.txt" and "0012-again.txt" both claim number 12 and the
        // second one throws below.
        int number = std::stoi(name.substr(0, digits));
        if (number < 1 || number > 999) throw std::runtime_error(name + ": message number out of range");
        if (result.count(number)) throw std::runtime_error(name + ": message number used twice");
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // The label is the text between the digits and ".txt", minus one leading dash and cut to
        // 20 characters. For example, "007-closing-words.txt" gives "closing-words" and "12.txt"
        // gives an empty label.
        std::string label = name.substr(digits, name.size() - 4 - digits);
        if (!label.empty() && label[0] == '-') label.erase(0, 1);
        SourceMessage m;
        m.label = label.substr(0, 20);
        try {
            m.text = CompileMessageSource(ss.str());
        } catch (const std::exception& e) {
            throw std::runtime_error(name + ": " + e.what());
        }
        result.emplace(number, std::move(m));
    }
    return result;
}

std::string BuildLibrary(const std::map<int, SourceMessage>& messages) {
    int highest = messages.empty() ? 0 : messages.rbegin()->first;
    // The index is sized up front for every number from 1 to the highest, so each position
    // computed below already counts its full length.
    std::string index(static_cast<size_t>(highest) * 28, '\0');
    std::string texts;
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) index[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (int n = 1; n <= highest; ++n) {
        size_t at = static_cast<size_t>(n - 1) * 28;
        // Positions are 1-based offsets into the whole image: with highest number 4 the index is
        // 112 bytes and the first text starts at 113.
        uint32_t position = static_cast<uint32_t>(index.size() + texts.size() + 1);  // counted from 1
        auto it = messages.find(n);
        // A missing number gets the current position, length 0 and label bytes left as NUL, so it
        // reads as an empty text inside the file.
        if (it == messages.end()) {
            put32(at, position);
            put32(at + 4, 0);
            continue;
        }
        put32(at, position);
        put32(at + 4, static_cast<uint32_t>(it->second.text.size()));
        std::string label = it->second.label;
        // Labels are padded with spaces or cut to exactly 20 bytes.
        label.resize(20, ' ');
        index.replace(at + 8, 20, label);
        texts += it->second.text;
    }
    return index + texts;
}

// Dash, underscore and space are dropped and capitalise the next lowercase letter, as the start
// does; other characters pass unchanged. So "drop-file-type" gives "kMsgDropFileType" and an empty
// label gives "kMsg".
std::string MessageConstantName(std::string_view label) {
    std::string name = "kMsg";
    bool upper = true;
    for (char c : label) {
        if (c == '-' || c == '_' || c == ' ') {
            upper = true;
            continue;
        }
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        name += c;
        upper = false;
    }
    return name;
}

std::string MessageNumbersHeader(const std::map<int, SourceMessage>& messages) {
    std::string out =
        "// The text library's message numbers, named after their source files in data/messages/.\n"
        "// Made by slbc at build time: edit the file names, not this header.\n"
        "#pragma once\n\nnamespace quill {\n\n";
    // Constants come out in ascending message number, which is the map's order.
    for (const auto& [number, message] : messages)
        out += "constexpr int " + MessageConstantName(message.label) + " = " + std::to_string(number) + ";\n";
    out += "\n}  // namespace quill\n";
    return out;
}

}  // namespace quill
