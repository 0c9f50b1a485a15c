/*
 * Screen-reading steps and field readers for whole-program tests, plus byte encoders for the
 * player and champion records. Each reader takes fixed rows and columns from the Terminal's text
 * and cells, so all of them follow the door's table layout. The step functions press keys until a
 * reader reports the next state. The encoders put fields at fixed offsets, little-endian, with
 * text padded by spaces.
 */
#include "door_flow.h"

#include <cctype>
#include <cstdio>

namespace quill::e2e {

namespace {

// Trims spaces only; an all-space field gives "".
std::string Trim(std::string t) {
    size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = t.find_last_not_of(' ');
    return t.substr(a, b - a + 1);
}

// Skips spaces and commas, so "  1,234,500" gives 1234500. Any other character, no digits, or more
// than 15 digits gives -1; the digit limit keeps stoll from overflowing.
long long Number(const std::string& field) {
    std::string digits;
    for (char c : field) {
        if (c == ' ' || c == ',') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        digits.push_back(c);
    }
    if (digits.empty() || digits.size() > 15) return -1;
    return std::stoll(digits);
}

// A is 14 and T is 10; an unknown label gives -1, which later fails wellFormed.
int RankOfLabel(char c) {
    switch (c) {
        case 'A': return 14;
        case 'K': return 13;
        case 'Q': return 12;
        case 'J': return 11;
        case 'T': return 10;
        default: return (c >= '2' && c <= '9') ? c - '0' : -1;
    }
}

void Put16(std::string& b, size_t at, int16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    // Low byte first; negative values go through uint16_t, so -1 becomes two 0xFF bytes.
    b[at + 1] = static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

// Cuts or space-pads to exactly n bytes.
std::string Pad(const std::string& t, size_t n) {
    std::string out = t.substr(0, n);
    out.resize(n, ' ');
    return out;
}

}  // namespace

bool PassAnyKey(Terminal& d) {
    if (!d.waitForTextAt(23, 26, kAnyKeyLine, 30)) return false;
    // Presses space until row 23 no longer shows the start-up line.
    return d.pressUntil(" ", [&] { return d.text(23, 26, 29) != kAnyKeyLine; }, 30, 3);
}

bool TableShown(const Terminal& d) {
    std::string c = HandCounter(d);
    return !c.empty();
}

std::string HandCounter(const Terminal& d) {
    std::string t = d.text(6, 17, 8);
    // Only the exact form "NN OF NN", eight characters at row 6, column 17, counts as the table.
    if (t.size() == 8 && std::isdigit(static_cast<unsigned char>(t[0])) && std::isdigit(static_cast<unsigned char>(t[1])) &&
        t.substr(2, 4) == " OF " && std::isdigit(static_cast<unsigned char>(t[6])) &&
        std::isdigit(static_cast<unsigned char>(t[7])))
        return t;
    return "";
}

bool EnterTable(Terminal& d) { return d.cycleUntil({"S", "1"}, [&] { return TableShown(d); }, 60, 1.0); }

bool GameFinishedShown(const Terminal& d) { return d.text(19, 1, 14) == "Game Finished."; }

long long Bankroll(const Terminal& d) { return Number(d.text(8, 11, 15)); }

long long Win(const Terminal& d) { return Number(Trim(d.text(21, 50, 9))); }

std::string HandName(const Terminal& d) { return Trim(d.text(1, 40, 30)); }

std::vector<FaceCard> ReadCards(const Terminal& d) {
    std::vector<FaceCard> cards;
    for (int i = 0; i < 5; ++i) {
        // Faces are six columns apart: 41, 47, 53, 59, 65.
        const int col = 41 + 6 * i;
        FaceCard c;
        Cell label = d.cell(4, col);
        c.fg = label.fg;
        c.bg = label.bg;
        if (d.text(5, col, 5) == "JOKER") {
            c.rank = 0;
            c.suit = 0;
            c.wellFormed = d.text(4, col, 5) == "=====" && d.text(6, col, 5) == "=====";
        } else {
            c.rank = RankOfLabel(static_cast<char>(label.ch));
            c.suit = d.cell(4, col + 1).ch;
            const std::string s(1, static_cast<char>(c.suit));
            const std::string l(1, static_cast<char>(label.ch));
            // A card is well formed when its label and suit sit top-left, the suit alone sits in
            // the middle, and suit and label sit bottom-right. Three rows of five columns are
            // compared.
            c.wellFormed = c.rank > 0 && c.suit >= 3 && c.suit <= 6 && d.text(4, col, 5) == l + s + "   " &&
                           d.text(5, col, 5) == "  " + s + "  " && d.text(6, col, 5) == "   " + s + l;
        }
        cards.push_back(c);
    }
    return cards;
}

bool Deal(Terminal& d, int handNumber) {
    char next[8];
    // The next hand, two digits modulo 100: hand 1 waits for "02" and hand 99 for "00".
    std::snprintf(next, sizeof next, "%02d", (handNumber + 1) % 100);
    auto done = [&] {
        return GameFinishedShown(d) || (TableShown(d) && d.text(6, 17, 2) == next);
    };
    return d.pressUntil(" ", done, 60, 6);
}

bool AnswerNoUntilExit(Terminal& d) {
    // The result of pressing is ignored; waitExit decides.
    d.pressUntil("N", [&] { return d.exited(); }, 60, 2);
    return d.waitExit(30);
}

std::string EncodePlayer(const PlayerRow& r) {
    // Name 30 bytes, then an 8-byte score at 30 and seven 16-bit counts from 38 to 51. lastPlayed
    // takes 10 bytes at 52 and dayMarks 31 at 62, which totals 93.
    std::string b(93, ' ');
    b.replace(0, 30, Pad(r.name, 30));
    uint64_t score = static_cast<uint64_t>(r.monthlyScore);
    for (size_t i = 0; i < 8; ++i) b[30 + i] = static_cast<char>((score >> (8 * i)) & 0xFF);
    Put16(b, 38, r.daysPlayed);
    Put16(b, 40, r.wins);
    Put16(b, 42, r.handsLost);
    Put16(b, 44, r.handsFolded);
    Put16(b, 46, r.handsLeft);
    Put16(b, 48, r.handsPlayed);
    Put16(b, 50, r.extraDaysToday);
    b.replace(52, 10, Pad(r.lastPlayed, 10));
    b.replace(62, 31, Pad(r.dayMarks, 31));
    return b;
}

std::string EncodeChampion(const std::string& lastMonthName, int64_t lastMonthScore, const std::string& monthDate,
                           const std::string& allTimeName, int64_t allTimeScore, int16_t maintenanceDay) {
    // Name 30, score at 30, date at 38 and a zero 16-bit field at 48. The second name sits at 50,
    // its score at 80 and the maintenance day at 88, which totals 90.
    std::string b(90, ' ');
    auto put64 = [&](size_t at, int64_t v) {
        for (size_t i = 0; i < 8; ++i) b[at + i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    };
    b.replace(0, 30, Pad(lastMonthName, 30));
    put64(30, lastMonthScore * 10000);
    b.replace(38, 10, Pad(monthDate, 10));
    Put16(b, 48, 0);
    b.replace(50, 30, Pad(allTimeName, 30));
    put64(80, allTimeScore * 10000);
    Put16(b, 88, maintenanceDay);
    return b;
}

}  // namespace quill::e2e
