#!/usr/bin/env python3
"""Draws the title pictures data/QUILL-DR.ANS (colour) and data/QUILL-DR.ASC (monochrome).

The picture is painted on an 80 x 23 grid of cells. Big shapes (the lettering, the quill) are
painted in half-cell pixels (80 x 46) and turned into the half-block characters of code page 437;
cards and words are laid over them as characters. Each row is sent with its own cursor position,
so nothing relies on line wrapping, and the file ends with the end-of-file byte 0x1A (the door
drops the last byte of the file).
"""
import math
import os
import sys

COLS, ROWS = 80, 23

# Code page 437 bytes used here.
FULL, UPPER, LOWER = 0xDB, 0xDF, 0xDC
LIGHT, MEDIUM, DARK_SHADE = 0xB0, 0xB1, 0xB2
H, V, TL, TR, BL, BR = 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9
DH, DV, DTL, DTR, DBL, DBR = 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC
HEART, DIAMOND, CLUB, SPADE, FACE, DOT = 3, 4, 5, 6, 2, 0xF9

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)


class Picture:
    def __init__(self, mono=False):
        self.px = [[None] * COLS for _ in range(ROWS * 2)]  # pixel colours, None = black
        self.cells = [[None] * COLS for _ in range(ROWS)]   # (byte, fg, bg) laid over the pixels
        # A monochrome picture never needs a background colour: a terminal without colour shows
        # one as reverse video, which turns half blocks inside out.
        self.mono = mono

    def dot(self, x, y, colour):
        if 0 <= x < COLS and 0 <= y < ROWS * 2:
            self.px[y][x] = colour

    def put(self, row, col, text, fg, bg=BLACK):
        """Characters at a 1-based row and column; text is bytes or str of CP437 codes."""
        for i, ch in enumerate(text):
            code = ch if isinstance(ch, int) else ord(ch)
            c = col - 1 + i
            if 0 <= c < COLS:
                self.cells[row - 1][c] = (code, fg, bg)

    def cell(self, row, col):
        """The finished cell (byte, fg, bg) at 0-based row and column."""
        over = self.cells[row][col]
        if over is not None:
            return over
        top, bottom = self.px[2 * row][col], self.px[2 * row + 1][col]
        if top is None and bottom is None:
            return (32, GREY, BLACK)
        if top == bottom:
            return (FULL, top, BLACK)
        if bottom is None:
            return (UPPER, top, BLACK)
        if top is None:
            return (LOWER, bottom, BLACK)
        if self.mono:
            # Two shades in one cell: a textured block in the brighter one.
            return (DARK_SHADE, WHITE if WHITE in (top, bottom) else max(top, bottom), BLACK)
        # Two colours: one of them must be a background colour (0 to 7).
        if bottom < 8:
            return (UPPER, top, bottom)
        if top < 8:
            return (LOWER, bottom, top)
        # Both bright: white gives way to grey, anything else to its dark twin.
        if top == WHITE:
            return (LOWER, bottom, GREY)
        if bottom == WHITE:
            return (UPPER, top, GREY)
        return (UPPER, top, bottom - 8)


# --- lettering: 5 x 7 pixels a letter (I is 3 wide) -------------------------------------------

FONT = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "N": ["#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    " ": ["..", "..", "..", "..", "..", "..", ".."],
}


def word_width(word):
    return sum(len(FONT[ch][0]) for ch in word) + len(word) - 1


def letter_pixels(word, x0, y0):
    """Yields (x, y, letter index, font row) for every set pixel of the word."""
    x = x0
    for index, ch in enumerate(word):
        glyph = FONT[ch]
        for fy, line in enumerate(glyph):
            for fx, bit in enumerate(line):
                if bit == "#":
                    yield x + fx, y0 + fy, index, fy
        x += len(glyph[0]) + 1


def draw_title(p, shading):
    title = "QUILLON DRAW"
    x0 = (COLS - word_width(title)) // 2
    y0 = 4  # pixel row: the lettering fills text rows 3 to 6
    pixels = list(letter_pixels(title, x0, y0))
    split = title.index(" ")
    for x, y, index, fy in pixels:
        p.dot(x, y, shading[0 if index < split else 1][fy])


# --- the quill ---------------------------------------------------------------------------------

def draw_quill(p, vane, vane_dark, shaft, nib, ink):
    nib_x, nib_y = 5.0, 43.0   # pixel position of the nib's point
    tip_x, tip_y = 23.0, 17.0  # the feather's far end
    length = math.hypot(tip_x - nib_x, tip_y - nib_y)
    ux, uy = (tip_x - nib_x) / length, (tip_y - nib_y) / length
    for y in range(ROWS * 2):
        for x in range(COLS):
            dx, dy = x + 0.5 - nib_x, y + 0.5 - nib_y
            t = (dx * ux + dy * uy) / length  # 0 at the nib, 1 at the tip
            d = dx * uy - dy * ux              # across the shaft (positive: left of it)
            if not 0 <= t <= 1.04:
                continue
            if t < 0.16:
                if abs(d) <= 0.55 + 1.2 * t / 0.16 * 0.5:
                    p.dot(x, y, nib if t > 0.03 else ink)
                continue
            if abs(d) <= 0.6:
                p.dot(x, y, shaft)
                continue
            if t < 0.28:
                continue
            s = (t - 0.28) / 0.76
            width = (5.2 if d > 0 else 3.6) * math.sin(math.pi * min(s, 1.0)) ** 0.55
            width *= 1.0 - 0.15 * math.cos(9 * t)  # a gently ragged edge
            if abs(d) <= width:
                stripe = int((t * length + abs(d) * 1.3) / 2.2) % 3 == 0
                edge = abs(d) > width - 0.9
                p.dot(x, y, vane_dark if stripe or edge else vane)
    # A few drops of ink below the nib.
    for x, y in ((7, 44), (9, 45), (4, 45)):
        p.dot(x, y, ink)


# --- cards -------------------------------------------------------------------------------------

def draw_card(p, row, col, label, suit, colour, frame, face, joker=False):
    """A card of 9 columns and 7 rows with its top left corner at (row, col)."""
    p.put(row, col, [TL] + [H] * 7 + [TR], frame, face)
    for r in range(1, 6):
        p.put(row + r, col, [V] + [32] * 7 + [V], frame, face)
    p.put(row + 6, col, [BL] + [H] * 7 + [BR], frame, face)
    if joker:
        for r, ch in enumerate("JOKER"):
            p.put(row + 1 + r, col + 1, ch, colour, face)
            p.put(row + 1 + r, col + 7, ch, colour, face)
        p.put(row + 3, col + 4, [FACE], colour, face)
        return
    p.put(row + 1, col + 1, label, colour, face)
    p.put(row + 2, col + 1, [suit], colour, face)
    p.put(row + 3, col + 4, [suit], colour, face)
    p.put(row + 4, col + 7, [suit], colour, face)
    p.put(row + 5, col + 8 - len(label), label, colour, face)


def draw_cards(p, red, black, frame, face, joker):
    hand = [("A", SPADE, black), ("K", HEART, red), ("Q", CLUB, black), ("J", DIAMOND, red)]
    col, lift = 29, [2, 1, 0, 1, 2]
    for i, (label, suit, colour) in enumerate(hand):
        draw_card(p, 10 + lift[i], col + 6 * i, label, suit, colour, frame, face)
    draw_card(p, 10 + lift[4], col + 24, "", 0, joker, frame, face, joker=True)


# --- the whole picture -------------------------------------------------------------------------

def centre(p, row, text, fg, left=1, right=COLS):
    col = left + (right - left + 1 - len(text)) // 2
    p.put(row, col, text, fg)
    return col


def paint(mono):
    p = Picture(mono)
    if mono:
        # Grey and white on black only, each text row of the lettering in one shade; the cards
        # are outlines with white faces on the black.
        silver = [WHITE, WHITE, WHITE, WHITE, GREY, GREY, GREY]
        draw_title(p, [silver, silver])
        draw_quill(p, WHITE, GREY, GREY, GREY, GREY)
        draw_cards(p, WHITE, WHITE, GREY, BLACK, WHITE)
        frame, accent, text, dim = GREY, WHITE, GREY, GREY
        red = black = WHITE
    else:
        gold = [WHITE, YELLOW, YELLOW, YELLOW, BROWN, BROWN, BROWN]
        crimson = [WHITE, LRED, LRED, LRED, RED, RED, RED]
        draw_title(p, [gold, crimson])
        draw_quill(p, WHITE, GREY, YELLOW, DARK, LBLUE)
        draw_cards(p, RED, BLACK, DARK, GREY, MAGENTA)
        frame, accent, text, dim = BLUE, YELLOW, LCYAN, CYAN
        red, black = LRED, WHITE

    # Frame: double lines, suits in the top corners.
    p.put(1, 1, [DTL] + [DH] * 78 + [DTR], frame)
    for r in range(2, ROWS):
        p.put(r, 1, [DV], frame)
        p.put(r, COLS, [DV], frame)
    p.put(ROWS, 1, [DBL] + [DH] * 78 + [DBR], frame)
    for col, suit, colour in ((3, SPADE, black), (5, HEART, red), (74, DIAMOND, red), (76, CLUB, black)):
        p.put(1, col, [32, suit, 32], colour)

    # Under the lettering.
    centre(p, 8, "-=  five cards  *  one deal  *  no mercy  =-", text)

    # Beside the cards: the pay table, in multiples of the bet.
    pays = [
        ("Str.Flush", 1000), ("Four Kind", 500), ("Full House", 150), ("Flush", 80),
        ("Straight", 30), ("Three Kind", 10), ("Two Pair", 5), ("Any Pair", 2),
    ]
    p.put(10, 65, "PAYS  x BET", dim)
    for i, (name, multiple) in enumerate(pays):
        p.put(11 + i, 64, name.ljust(10), text)
        p.put(11 + i, 74, str(multiple).rjust(4), accent)

    centre(p, 20, "Five jokers in the deck, and not one of them is wild.", text, left=24, right=79)
    centre(p, 21, "A BBS poker door for brave callers", dim, left=24, right=79)
    p.put(ROWS, 28, " (C) 2026 The Quillon Draw Developers ", dim)
    return p


# --- ANSI encoding -----------------------------------------------------------------------------

ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # PC colour -> ANSI colour number


def encode(p):
    out = bytearray(b"\x1b[0m\x1b[2J")
    fg, bg = 7, 0
    for r in range(ROWS):
        cells = [p.cell(r, c) for c in range(COLS)]
        last = COLS
        while last > 0 and cells[last - 1][0] == 32 and cells[last - 1][2] == BLACK:
            last -= 1
        if last == 0:
            continue
        col = 0
        while col < last and cells[col][0] == 32 and cells[col][2] == BLACK:
            col += 1
        out += b"\x1b[%d;%dH" % (r + 1, col + 1)
        while col < last:
            code, cfg, cbg = cells[col]
            # A run of black blanks is skipped with a cursor move when that is shorter.
            if code == 32 and cbg == BLACK and bg == BLACK:
                run = col
                while run < last and cells[run][0] == 32 and cells[run][2] == BLACK:
                    run += 1
                if run - col > 4:
                    out += b"\x1b[%dC" % (run - col)
                    col = run
                    continue
                out += b" " * (run - col)
                col = run
                continue
            if code == 32:
                cfg = fg  # a blank shows only its background
            elif code == FULL:
                cbg = bg  # a full block only its foreground
            if (cfg, cbg) != (fg, bg):
                params = []
                if (cfg >= 8) != (fg >= 8) and cfg < 8:
                    params = ["0", "3%d" % ANSI[cfg], "4%d" % ANSI[cbg]]
                else:
                    if cfg >= 8 and fg < 8:
                        params.append("1")
                    if cfg % 8 != fg % 8 or (cfg >= 8) != (fg >= 8):
                        params.append("3%d" % ANSI[cfg % 8])
                    if cbg != bg:
                        params.append("4%d" % ANSI[cbg])
                out += b"\x1b[" + ";".join(params).encode() + b"m"
                fg, bg = cfg, cbg
            out.append(code)
            col += 1
    out += b"\x1b[0m\x1a"
    return bytes(out)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    for name, mono in (("QUILL-DR.ANS", False), ("QUILL-DR.ASC", True)):
        data = encode(paint(mono))
        if len(data) > 8192:
            sys.exit(f"{name}: {len(data)} bytes is too large")
        with open(os.path.join(root, "data", name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
