// The text library's readable sources and the library image built from them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quill {

struct SourceMessage {
    std::string label;  // at most 20 characters
    std::string text;   // the compiled CP437 bytes
};

// Compiles one message source (UTF-8 with brace codes) to library bytes. Throws
// std::runtime_error with the line number on a bad code.
std::string CompileMessageSource(std::string_view source);

// The C++ name of a message from its label: "carrier-lost" -> "kMsgCarrierLost".
std::string MessageConstantName(std::string_view label);

// A header naming every message number: constexpr int kMsgCarrierLost = 21; ...
std::string MessageNumbersHeader(const std::map<int, SourceMessage>& messages);

// Every NNN-label.txt of `folder`, by number.
std::map<int, SourceMessage> LoadMessageFolder(const std::string& folder);

// The .SLB image: a 28-byte index entry for each number from 1 to the highest, then the texts.
std::string BuildLibrary(const std::map<int, SourceMessage>& messages);

}  // namespace quill
