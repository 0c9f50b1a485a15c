// The TELNET layer of a caller's connection, as bytes in and bytes out (no I/O): takes commands,
// option negotiation and the byte after CR out of what the caller sends, and answers requests.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

namespace telnet {
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

// Sequences may be split anywhere between calls. A subnegotiation's content is never kept, so
// one that never ends costs no memory; it is skipped up to its IAC SE.
class TelnetFilter {
public:
    // The caller's bytes in `raw`; answers that are due are appended to `replies`, to be sent
    // back as they are. The door echoes and never sends go-ahead; every other option is refused.
    // An answer is sent only when a request would change an option's state (or, for a refusal,
    // the first time), so two programs cannot keep answering each other.
    std::string input(std::string_view raw, std::string& replies);

    // What the door says first on a new connection: it will echo and suppress go-ahead, and asks
    // the other side to suppress go-ahead, so a client leaves line mode. The options count as
    // agreed, so the client's confirmations get no answer.
    std::string announce();

    // Text for the connection: every 0xFF doubled.
    static std::string output(std::string_view text);

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    enum class Answered : uint8_t { No, Yes, Refused };  // what we last told the other side

    void feed(uint8_t b, std::string& out, std::string& replies);
    void negotiate(uint8_t verb, uint8_t option, std::string& replies);

    State state_ = State::Data;
    uint8_t verb_ = 0;      // WILL, WONT, DO or DONT waiting for its option byte
    bool afterCr_ = false;  // the last data byte was CR: a NUL or LF now belongs to it
    std::array<Answered, 256> ours_{};    // options we perform (DO / DONT from the other side)
    std::array<Answered, 256> theirs_{};  // options the other side performs (WILL / WONT)
};

}  // namespace quill
