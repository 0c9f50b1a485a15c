// The PC's sixteen text colours by name, and the two values that are not colours: "keep the
// colour as it is" and the foreground that asks for a cleared screen.
#pragma once

namespace quill {

enum PcColour : int {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kLightGrey = 7,
    kDarkGrey = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kWhite = 15,
};

constexpr int kKeepColour = -1;    // the colour stays as it is
constexpr int kClearScreen = 16;   // as a foreground: clear the screen first

}  // namespace quill
