/*
 * Trims blanks by moving two indexes inward, and upper-cases a copy in which only ASCII a to z
 * change.
 */
#include "common/text.h"

namespace quill {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string TrimBlanks(const std::string& text) {
    // For an all-blank text the indexes meet, so the result is empty.
    size_t a = 0, b = text.size();
    while (a < b && IsBlank(text[a])) ++a;
    while (b > a && IsBlank(text[b - 1])) --b;
    return text.substr(a, b - a);
}

std::string UpperCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace quill
