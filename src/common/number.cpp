/*
 * Parses the leading number of a text, either decimal or &H hexadecimal. It then rounds that
 * number half to even into 16 bits, and throws Overflow when the result does not fit.
 */
#include "common/number.h"

#include <cmath>

#include "common/errors.h"

namespace quill {

double RoundHalfEven(double v) { return std::nearbyint(v); }  // default rounding mode: to nearest even

int16_t ToInt16(double v) {
    double r = RoundHalfEven(v);
    // The negated test also catches NaN, which fails both comparisons. For example, 32767.5 rounds
    // to 32768 and throws.
    if (!(r >= -32768.0 && r <= 32767.0)) throw RunTimeError(kErrOverflow, "Overflow");
    return static_cast<int16_t>(r);
}

double LeadingNumber(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i + 1 < t.size() && t[i] == '&' && (t[i + 1] == 'H' || t[i + 1] == 'h')) {
        i += 2;
        uint64_t v = 0;
        size_t digits = 0;
        for (; i < t.size(); ++i) {
            char c = t[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else break;
            v = v * 16 + static_cast<uint64_t>(d);
            // More than eight hex digits is Overflow, so v never exceeds 32 bits.
            if (++digits > 8) throw RunTimeError(kErrOverflow, "Overflow");
        }
        // Four hex digits are a 16-bit pattern: &HFFFF is -1.
        if (v <= 0xFFFF) return v >= 0x8000 ? static_cast<double>(static_cast<int64_t>(v) - 0x10000) : static_cast<double>(v);
        return static_cast<double>(v);
    }
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) { neg = t[i] == '-'; ++i; }
    double v = 0;
    bool any = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) { v = v * 10 + (t[i] - '0'); any = true; }
    if (i < t.size() && t[i] == '.') {
        double scale = 0.1;
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) { v += (t[i] - '0') * scale; scale /= 10; any = true; }
    }
    // With no digit on either side of the point, as in "-" or ".", the result is 0 rather than -0.
    if (!any) return 0;
    return neg ? -v : v;
}

int16_t ReadNumber(std::string_view text) { return ToInt16(LeadingNumber(text)); }

}  // namespace quill
