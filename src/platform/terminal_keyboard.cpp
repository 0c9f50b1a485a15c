#include "platform/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/cp437.h"
#include "platform/signals.h"

namespace quill {
namespace {

constexpr uint8_t kEsc = 27;
constexpr size_t kMaxParams = 16;  // longer parameter lists belong to nothing we know
constexpr int kMaxReadsPerCall = 256;

// The PC's scan codes of Alt and a letter, A to Z.
constexpr uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Scan codes that only a Ctrl combination of an editing key has (the 84-key keyboard's set).
constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPageDown = 118, kCtrlHome = 119,
                  kCtrlPageUp = 132, kBackTab = 15;

std::vector<int> SplitParams(const std::string& text) {
    std::vector<int> out;
    if (text.empty()) return out;
    int v = 0;
    for (char c : text) {
        if (c == ';') {
            out.push_back(v);
            v = 0;
        } else {
            v = std::min(v * 10 + (c - '0'), 9999);
        }
    }
    out.push_back(v);
    return out;
}

struct Modifiers {
    bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifiers DecodeModifiers(int m) {
    Modifiers r;
    if (m < 2) return r;
    int bits = m - 1;
    r.shift = (bits & 1) != 0;
    r.alt = (bits & 2) != 0 || (bits & 8) != 0;
    r.ctrl = (bits & 4) != 0;
    return r;
}

// F1..F10 (n = 1..10) with modifiers: Alt wins over Ctrl, Ctrl over Shift, as on the PC.
int FunctionKey(int n, Modifiers m) {
    if (m.alt) return 103 + n;
    if (m.ctrl) return 93 + n;
    if (m.shift) return 83 + n;
    return 58 + n;
}

// A cursor or editing key with modifiers; 0 when the PC's keyboard service has no code for it.
int EditingKey(int scanCode, Modifiers m) {
    if (m.alt) return 0;
    if (!m.ctrl) return scanCode;  // Shift leaves the grey keys as they are
    switch (scanCode) {
        case scan::Left: return kCtrlLeft;
        case scan::Right: return kCtrlRight;
        case scan::End: return kCtrlEnd;
        case scan::PageDown: return kCtrlPageDown;
        case scan::Home: return kCtrlHome;
        case scan::PageUp: return kCtrlPageUp;
        default: return 0;
    }
}

// The final letter of a cursor key (ESC [ A, ESC O H, ...): its scan code, or 0.
int CursorLetter(char final) {
    switch (final) {
        case 'A': return scan::Up;
        case 'B': return scan::Down;
        case 'C': return scan::Right;
        case 'D': return scan::Left;
        case 'H': return scan::Home;
        case 'F': return scan::End;
        default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KeyDecoder

void KeyDecoder::emitScan(int code) {
    if (code <= 0 || code > 255) return;
    std::string k(1, '\0');
    k += static_cast<char>(code);
    keys_.push_back(std::move(k));
}

void KeyDecoder::emitByte(uint8_t b) { keys_.emplace_back(1, static_cast<char>(b)); }

std::string KeyDecoder::takeKey() {
    if (keys_.empty()) return {};
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

void KeyDecoder::ground(uint8_t b) {
    state_ = kGround;
    if (b == 0) return;  // NUL carries no key
    if (b == kEsc) {
        state_ = kEscape;
    } else if (b == 127) {
        emitByte(8);  // the terminal's Backspace key
    } else if (b >= 0xC2 && b <= 0xF4) {
        state_ = kUtf8;
        utf8_.assign(1, static_cast<char>(b));
        utf8Need_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    } else {
        emitByte(b);
    }
}

void KeyDecoder::abandon(uint8_t b) {
    params_.clear();
    ground(b);
}

void KeyDecoder::feed(uint8_t b) {
    switch (state_) {
        case kGround: ground(b); break;

        case kEscape:
            if (b == '[' || b == 'O') {
                state_ = b == '[' ? kCsi : kSs3;
                params_.clear();
                unknown_ = false;
            } else if (b == kEsc) {
                emitByte(kEsc);  // Esc pressed twice: the first stands alone
            } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
                emitScan(kAltLetter[(b | 0x20) - 'a']);
                state_ = kGround;
            } else {
                state_ = kGround;  // Alt with a key the PC gives no code for
            }
            break;

        case kCsi:
        case kSs3:
            if (state_ == kCsi && b == '[' && params_.empty() && !unknown_) {
                state_ = kLinuxFn;
            } else if (b >= '0' && b <= '9') {
                if (params_.size() < kMaxParams) params_ += static_cast<char>(b);
                else unknown_ = true;
            } else if (b == ';') {
                if (params_.size() < kMaxParams) params_ += ';';
                else unknown_ = true;
            } else if (b == '$' && state_ == kCsi && !unknown_ && !params_.empty() &&
                       params_.find(';') == std::string::npos) {
                state_ = kGround;  // rxvt's Shift with an editing or function key: ESC [ n $
                finishCsi('$');
                params_.clear();
            } else if (b >= 0x20 && b <= 0x3F) {
                unknown_ = true;  // private markers, sub-parameters, intermediates
            } else if (b >= 0x40 && b <= 0x7E) {
                const State was = state_;
                state_ = kGround;
                if (!unknown_) {
                    if (was == kCsi) finishCsi(static_cast<char>(b));
                    else finishSs3(static_cast<char>(b));
                }
                params_.clear();
            } else {
                abandon(b);  // a control or a high byte cannot be part of it
            }
            break;

        case kLinuxFn:
            if (b >= 'A' && b <= 'E') {
                emitScan(FunctionKey(b - 'A' + 1, {}));
                state_ = kGround;
            } else if (b >= 0x40 && b <= 0x7E) {
                state_ = kGround;
            } else {
                abandon(b);
            }
            break;

        case kUtf8:
            if ((b & 0xC0) == 0x80) {
                utf8_ += static_cast<char>(b);
                if (utf8_.size() == utf8Need_) finishUtf8();
            } else {
                for (char c : utf8_) emitByte(static_cast<uint8_t>(c));  // not UTF-8 after all
                utf8_.clear();
                ground(b);
            }
            break;
    }
}

void KeyDecoder::expire() {
    switch (state_) {
        case kEscape: emitByte(kEsc); break;
        case kSs3:
            if (params_.empty() && !unknown_) emitScan(kAltLetter['o' - 'a']);
            break;
        case kUtf8:
            for (char c : utf8_) emitByte(static_cast<uint8_t>(c));
            utf8_.clear();
            break;
        default: break;
    }
    params_.clear();
    state_ = kGround;
}

void KeyDecoder::finishCsi(char final) {
    const std::vector<int> p = SplitParams(params_);
    const int first = p.empty() ? 0 : p[0];
    Modifiers mods = DecodeModifiers(p.size() >= 2 ? p[1] : 1);
    // rxvt ends the editing and function keys with "^" for Ctrl, "$" for Shift, "@" for both.
    if (final == '^' || final == '$' || final == '@') {
        mods.ctrl = final != '$';
        mods.shift = final != '^';
        final = '~';
    }
    if (final == '~') {
        switch (first) {
            case 1:
            case 7: emitScan(EditingKey(scan::Home, mods)); return;
            case 2: emitScan(EditingKey(scan::Insert, mods)); return;
            case 3: emitScan(EditingKey(scan::Delete, mods)); return;
            case 4:
            case 8: emitScan(EditingKey(scan::End, mods)); return;
            case 5: emitScan(EditingKey(scan::PageUp, mods)); return;
            case 6: emitScan(EditingKey(scan::PageDown, mods)); return;
            case 11: case 12: case 13: case 14: case 15: emitScan(FunctionKey(first - 10, mods)); return;
            case 17: case 18: case 19: case 20: case 21: emitScan(FunctionKey(first - 11, mods)); return;
            // Shift-F1..F8 of the Linux console
            case 25: case 26: emitScan(FunctionKey(first - 24, Modifiers{true, false, false})); return;
            case 28: case 29: emitScan(FunctionKey(first - 25, Modifiers{true, false, false})); return;
            case 31: case 32: case 33: case 34: emitScan(FunctionKey(first - 26, Modifiers{true, false, false})); return;
            default: return;  // F11, F12 (not on the PC's keyboard service), paste marks, ...
        }
    }
    if (final >= 'P' && final <= 'S') {
        emitScan(FunctionKey(final - 'P' + 1, mods));
        return;
    }
    if (final == 'Z') {
        emitScan(kBackTab);
        return;
    }
    if (int code = CursorLetter(final)) {
        // Some terminals send the modifier alone: ESC [ 5 D for Ctrl-Left.
        if (p.size() == 1) mods = DecodeModifiers(first);
        emitScan(EditingKey(code, mods));
        return;
    }
    // rxvt's Shift with a cursor key: ESC [ a to ESC [ d.
    if (final >= 'a' && final <= 'd') emitScan(EditingKey(CursorLetter(static_cast<char>(final - 'a' + 'A')), {}));
}

void KeyDecoder::finishSs3(char final) {
    const std::vector<int> p = SplitParams(params_);
    const Modifiers mods = DecodeModifiers(p.empty() ? 1 : p.back());
    if (final >= 'P' && final <= 'S') {
        emitScan(FunctionKey(final - 'P' + 1, mods));
    } else if (int code = CursorLetter(final)) {
        emitScan(EditingKey(code, mods));
    } else if (final >= 'a' && final <= 'd') {
        // rxvt's Ctrl with a cursor key: ESC O a to ESC O d.
        emitScan(EditingKey(CursorLetter(static_cast<char>(final - 'a' + 'A')), Modifiers{false, false, true}));
    } else if (final == 'M') {
        emitByte('\r');  // the keypad's Enter in application mode
    } else if (final >= 'j' && final <= 'y') {
        emitByte(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));  // the keypad in application mode
    }
}

void KeyDecoder::finishUtf8() {
    const auto* u = reinterpret_cast<const unsigned char*>(utf8_.data());
    char32_t cp = u[0] & (0x7F >> utf8Need_);
    for (size_t i = 1; i < utf8Need_; ++i) cp = (cp << 6) | (u[i] & 0x3F);
    const bool valid = (utf8Need_ == 2 && cp >= 0x80) || (utf8Need_ == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                       (utf8Need_ == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
    if (!valid) {
        for (char c : utf8_) emitByte(static_cast<uint8_t>(c));
    } else if (int b = UnicodeToCp437(cp); b >= 0x80) {
        emitByte(static_cast<uint8_t>(b));
    }  // characters with no code page 437 byte above ASCII are dropped
    utf8_.clear();
    state_ = kGround;
}

std::vector<std::string> KeyDecoder::DecodeAll(std::string_view bytes) {
    KeyDecoder d;
    for (unsigned char b : bytes) d.feed(b);
    d.expire();
    std::vector<std::string> out;
    while (d.hasKey()) out.push_back(d.takeKey());
    return out;
}

// ---------------------------------------------------------------------------------------------
// TerminalKeyboard

TerminalKeyboard::TerminalKeyboard(int fd, int escapeWaitMs) : fd_(fd), escapeWaitMs_(escapeWaitMs) {
    if (::isatty(fd_) && ::tcgetattr(fd_, &saved_) == 0) {
        termios raw = saved_;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        haveSaved_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
        if (haveSaved_) KeepModesForFatalSignal(fd_, &saved_);
    }
}

TerminalKeyboard::~TerminalKeyboard() {
    if (haveSaved_) {
        KeepModesForFatalSignal(-1, nullptr);
        ::tcflush(fd_, TCIFLUSH);  // keys typed to the door are not meant for the shell
        ::tcsetattr(fd_, TCSANOW, &saved_);
    }
}

bool TerminalKeyboard::readByte(int timeoutMs, uint8_t& b) {
    if (closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    int rc = ::poll(&p, 1, timeoutMs);
    if (rc <= 0) return false;  // nothing, or a signal
    if (!(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) closed_ = true;
        return false;
    }
    ssize_t n = ::read(fd_, &b, 1);
    if (n == 1) return true;
    if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
    return false;
}

std::string TerminalKeyboard::readKey() {
    // Bytes are taken one at a time, so what is not yet a key stays in the terminal's queue and
    // keeps the descriptor readable for the door's wait.
    for (int i = 0; i < kMaxReadsPerCall && !decoder_.hasKey(); ++i) {
        uint8_t b = 0;
        if (!readByte(decoder_.midSequence() ? escapeWaitMs_ : 0, b)) {
            decoder_.expire();
            break;
        }
        decoder_.feed(b);
    }
    return decoder_.takeKey();
}

}  // namespace quill
