/*
 * Converts between code page 437 bytes and Unicode, and between CP437 text and UTF-8. Each CP437
 * byte maps to one code point through two tables, one for bytes below 32 and one for bytes from
 * 128 up; the bytes in between are ASCII except 127. The reverse lookup searches those same
 * mappings. UTF-8 decoding passes malformed bytes through unchanged and turns code points that
 * have no CP437 byte into '?'.
 */
#include "common/cp437.h"

#include <array>

namespace quill {
namespace {

// Indexed by the byte value 0..31. Byte 0 shows as a blank.
constexpr std::array<char32_t, 32> kLow = {
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Indexed by the byte value minus 128.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

char32_t Cp437ToUnicode(uint8_t b) {
    if (b < 32) return kLow[b];
    if (b == 127) return U'\u2302';
    if (b < 128) return b;
    return kHigh[b - 128];
}

// Printable ASCII maps to itself. Any other code point is found by a linear search over all 256
// bytes, taking the first match, and -1 means no byte shows it.
int UnicodeToCp437(char32_t c) {
    if (c >= 32 && c < 127) return static_cast<int>(c);
    for (int b = 0; b < 256; ++b)
        if (Cp437ToUnicode(static_cast<uint8_t>(b)) == c && !(b == 0 && c == U' ')) return b;
    return -1;
}

// Writes one to four bytes depending on the code point's size; for example, 0xE9 becomes 0xC3
// (0xC0 | 3) followed by 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) AppendUtf8(out, Cp437ToUnicode(b));
    return out;
}

std::string Utf8ToCp437(std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size();) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        char32_t c;
        size_t n;
        // The lead byte sets the length and its payload bits. A continuation byte or a byte from
        // 0xF8 up that appears as a lead is copied as it is.
        if (b < 0x80) { c = b; n = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
        else { out += static_cast<char>(b); ++i; continue; }
        // A sequence cut short by the end of the text copies only its lead byte; the bytes after
        // it are examined again, one at a time.
        if (i + n > t.size()) { out += static_cast<char>(b); ++i; continue; }
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            unsigned char cb = static_cast<unsigned char>(t[i + k]);
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (cb & 0x3F);
        }
        // When a continuation byte is missing, only the lead byte is copied. Scanning resumes at
        // the next byte, so a new sequence starting there is still decoded.
        if (!ok) { out += static_cast<char>(b); ++i; continue; }
        // An overlong encoding that decodes below 0x80 comes out as that ASCII byte.
        if (c < 0x80) out += static_cast<char>(c);
        else {
            int cp = UnicodeToCp437(c);
            out += static_cast<char>(cp < 0 ? '?' : cp);
        }
        i += n;
    }
    return out;
}

}  // namespace quill
