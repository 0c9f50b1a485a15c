// The local keyboard: PC keys, one byte for a character or two bytes (0, scan code) for F1-F10,
// the cursor keys, Home, End, Page Up/Down, Insert, Delete and Alt-letters.
#pragma once
#include <string>

namespace quill {

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // One key if one is waiting, else "". Never blocks.
    virtual std::string readKey() = 0;
    // A descriptor that becomes readable when a key may be waiting; -1 when there is none.
    virtual int pollFd() const = 0;
    // The keyboard's terminal has hung up or its input has ended: no key will ever come again.
    virtual bool hungUp() const { return false; }
};

// PC scan codes of the two-byte keys the door knows.
namespace scan {
constexpr unsigned char F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr unsigned char Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PageDown = 81,
                        Insert = 82, Delete = 83;
constexpr unsigned char AltK = 37;
}  // namespace scan

// A keyboard with nothing on it (no local console).
class NullKeyboard : public Keyboard {
public:
    std::string readKey() override { return {}; }
    int pollFd() const override { return -1; }
};

}  // namespace quill
