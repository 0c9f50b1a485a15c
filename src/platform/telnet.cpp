#include "platform/telnet.h"

namespace quill {

using namespace telnet;

namespace {

void Reply(std::string& replies, uint8_t verb, uint8_t option) {
    replies += static_cast<char>(kIac);
    replies += static_cast<char>(verb);
    replies += static_cast<char>(option);
}

}  // namespace

std::string TelnetFilter::announce() {
    std::string out;
    Reply(out, kWill, kEcho);
    Reply(out, kWill, kSuppressGoAhead);
    Reply(out, kDo, kSuppressGoAhead);
    ours_[kEcho] = Answered::Yes;
    ours_[kSuppressGoAhead] = Answered::Yes;
    theirs_[kSuppressGoAhead] = Answered::Yes;
    return out;
}

void TelnetFilter::negotiate(uint8_t verb, uint8_t option, std::string& replies) {
    bool toUs = verb == kDo || verb == kDont;
    bool enable = verb == kDo || verb == kWill;
    bool supported = toUs ? (option == kEcho || option == kSuppressGoAhead) : option == kSuppressGoAhead;
    Answered& state = toUs ? ours_[option] : theirs_[option];
    uint8_t yes = toUs ? kWill : kDo;
    uint8_t no = toUs ? kWont : kDont;
    if (enable) {
        Answered answer = supported ? Answered::Yes : Answered::Refused;
        if (state == answer) return;
        state = answer;
        Reply(replies, answer == Answered::Yes ? yes : no, option);
    } else if (state == Answered::Yes) {
        // A request to turn an option off must be agreed to; one already off gets no answer.
        state = Answered::No;
        Reply(replies, no, option);
    }
}

std::string TelnetFilter::input(std::string_view raw, std::string& replies) {
    std::string out;
    out.reserve(raw.size());
    for (char ch : raw) feed(static_cast<uint8_t>(ch), out, replies);
    return out;
}

void TelnetFilter::feed(uint8_t b, std::string& out, std::string& replies) {
    switch (state_) {
    case State::Data:
        if (b == kIac) {
            state_ = State::Iac;
            return;
        }
        // A bare CR travels as CR NUL, the end of a line as CR LF: either is one Enter, and a
        // NUL left in would read as the start of an extended key.
        if (afterCr_ && (b == 0 || b == '\n')) {
            afterCr_ = false;
            return;
        }
        afterCr_ = b == '\r';
        out += static_cast<char>(b);
        return;
    case State::Iac:
        if (b == kIac) {
            afterCr_ = false;
            out += static_cast<char>(b);
            state_ = State::Data;
        } else if (b >= kWill) {
            verb_ = b;
            state_ = State::Option;
        } else if (b == kSb) {
            state_ = State::Sub;
        } else {
            state_ = State::Data;  // NOP, GA, AYT, a stray SE ...: nothing for the game
        }
        return;
    case State::Option:
        negotiate(verb_, b, replies);
        state_ = State::Data;
        return;
    case State::Sub:
        if (b == kIac) state_ = State::SubIac;
        return;
    case State::SubIac:
        if (b == kSe) {
            state_ = State::Data;
        } else if (b == kIac) {
            state_ = State::Sub;  // a doubled 0xFF inside the subnegotiation
        } else {
            // Any other command ends a subnegotiation that was never closed properly.
            state_ = State::Iac;
            feed(b, out, replies);
        }
        return;
    }
}

std::string TelnetFilter::output(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        out += ch;
        if (static_cast<uint8_t>(ch) == kIac) out += ch;
    }
    return out;
}

}  // namespace quill
