// The sysop's keyboard on a Linux terminal. The terminal sends byte sequences (xterm, the Linux
// console and their relatives); the door expects the PC keyboard's keys: one byte for a
// character, or 0 and a scan code for the function, cursor and editing keys and Alt-letters.
#pragma once
#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace quill {

// Turns a terminal's bytes into PC keys, one byte at a time; knows nothing of descriptors or time.
// It reads the sequences of xterm and its relatives, rxvt (Ctrl and Shift spelled "^", "$", "@",
// ESC O a-d) and the Linux console.
// Sequences it does not know are swallowed whole. UTF-8 characters become their code page 437
// byte (characters without one are dropped); bytes that are not UTF-8 pass as single bytes.
class KeyDecoder {
public:
    void feed(uint8_t b);
    // No further byte came in time: an unfinished sequence ends here. A lone ESC is the Esc key,
    // ESC O is Alt-O; other unfinished sequences are dropped.
    void expire();
    bool midSequence() const { return state_ != kGround; }
    bool hasKey() const { return !keys_.empty(); }
    std::string takeKey();  // "" when none

    // Every key in `bytes`, as if the terminal then fell silent.
    static std::vector<std::string> DecodeAll(std::string_view bytes);

private:
    enum State { kGround, kEscape, kCsi, kSs3, kLinuxFn, kUtf8 };
    void ground(uint8_t b);
    void finishCsi(char final);
    void finishSs3(char final);
    void finishUtf8();
    void abandon(uint8_t b);  // drops the sequence; `b` starts afresh
    void emitScan(int scan);
    void emitByte(uint8_t b);

    State state_ = kGround;
    std::string params_;        // parameter bytes of the sequence being read
    bool unknown_ = false;      // it carries something we never act on
    std::string utf8_;          // bytes of a UTF-8 character being read
    size_t utf8Need_ = 0;       // its length
    std::deque<std::string> keys_;
};

// Reads the keyboard from a terminal descriptor, which it puts into raw mode (no echo, no line
// editing, no signal keys) for its lifetime; the destructor puts the terminal back as it was,
// also when the object is destroyed while an exception unwinds. A descriptor that is not a
// terminal (a pipe in tests) is read as it is.
class TerminalKeyboard : public Keyboard {
public:
    explicit TerminalKeyboard(int fd, int escapeWaitMs = 40);
    ~TerminalKeyboard() override;
    TerminalKeyboard(const TerminalKeyboard&) = delete;
    TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

    // One key if one is waiting, else "". Waits only to tell a lone ESC from a sequence.
    std::string readKey() override;
    // -1 once the terminal has hung up or closed, so that nobody waits on it.
    int pollFd() const override { return closed_ ? -1 : fd_; }
    // Seen when a read finds the hang-up or the end of input.
    bool hungUp() const override { return closed_; }

private:
    bool readByte(int timeoutMs, uint8_t& b);

    int fd_;
    int escapeWaitMs_;
    bool haveSaved_ = false;
    termios saved_{};
    bool closed_ = false;
    KeyDecoder decoder_;
};

}  // namespace quill
