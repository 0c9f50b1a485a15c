// Fuzzes the TELNET filter: the caller's bytes in two pieces split where the first byte says,
// after the door's announcement when its top bit is set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = (data[0] & 0x7F) < raw.size() ? (data[0] & 0x7F) : raw.size();
    quill::TelnetFilter filter;
    if (data[0] & 0x80) filter.announce();
    std::string replies;
    std::string text = filter.input(raw.substr(0, cut), replies);
    text += filter.input(raw.substr(cut), replies);
    // Nothing the caller sends can come out longer than it went in.
    if (text.size() > raw.size()) __builtin_trap();
    quill::TelnetFilter::output(raw);
    return 0;
}
