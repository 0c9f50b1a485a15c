// The door's two text rules: blanks (space and tab) trimmed, letters a-z upper-cased. Keys,
// answers, words of the command line and configuration values are compared this way.
#pragma once
#include <string>

namespace quill {

// Leading and trailing blanks removed.
std::string TrimBlanks(const std::string& text);

// Letters a-z upper-cased; every other byte as it is.
std::string UpperCase(const std::string& text);

}  // namespace quill
