// Reading numbers out of text the way the whole door does it: leading blanks skipped,
// the leading decimal number (or "&H" hexadecimal), rounded half to even into 16 bits.
#pragma once
#include <cstdint>
#include <string_view>

namespace quill {

// The leading number of `text` as a real value; 0 when the text does not start with one.
double LeadingNumber(std::string_view text);

// LeadingNumber rounded half to even into a signed 16-bit value.
// A value outside -32768..32767 throws RunTimeError(kErrOverflow).
int16_t ReadNumber(std::string_view text);

// Round half to even (the rule every rounding of the door follows).
double RoundHalfEven(double v);

// RoundHalfEven into 16 bits; throws RunTimeError(kErrOverflow) when it does not fit.
int16_t ToInt16(double v);

}  // namespace quill
