#!/usr/bin/env python3
"""Writes data/QUILL-DR.HPS, the instructions shown page by page from the menu and the table.

Pages are 18 lines. A line starting with "~" is a heading: the door centres it and keeps its
column for the lines that follow, so every heading is padded to 71 characters, which puts the
body text at column 5 and the heading's words in the middle of the screen.
Plain ASCII, CR LF line ends.
"""
import os
import sys

PAGE = 18
HEADING_WIDTH = 71  # the door's column: 40 - 71 // 2 = 5


def heading(title):
    # Screen column of the title's first letter, so that it sits in the middle of 80 columns.
    first = 41 - len(title) // 2
    body = " " * (first - 5 - 1) + title
    return ("~" + body).ljust(HEADING_WIDTH)


PAGES = [
    [
        heading("WELCOME TO QUILLON DRAW"),
        "",
        "Quillon Draw is five-card poker played against the house. You bet, you",
        "deal, and the five cards you get are your hand: there is nothing to hold",
        "and nothing to draw. The house pays the hand at once from a fixed table,",
        "so all that counts is how kind the deal is to you.",
        "",
        heading("HOW A HAND WORKS"),
        "",
        " 1. Choose your bet: 1, 5, 10, 50 or 100.",
        " 2. Deal. The bet is taken from your money the moment you deal.",
        " 3. Five cards come off a freshly shuffled deck of 57 cards: the 52",
        "    cards of an ordinary deck and five jokers.",
        " 4. The hand is named and paid by the pay table on the next page.",
        "    A hand that is not on the table loses its bet.",
        "",
        "Then the next hand is ready, until the day's hands are played.",
        "",
    ],
    [
        heading("THE PAY TABLE  (times your bet)"),
        "",
        "      Straight flush ...... 1000        Three of a kind ...... 10",
        "      Four of a kind ....... 500        Two pairs ............. 5",
        "      Full house ........... 150        Any pair .............. 2",
        "      Flush ................. 80        Anything else ......... 0",
        "      Straight .............. 30",
        "",
        "Your bet is taken when you deal, so a pair at a bet of 10 pays 20 and",
        "leaves you 10 ahead. Any pair pays, even twos. A straight may run from",
        "the ace down (A K Q J 10) or up from it (5 4 3 2 A).",
        "",
        heading("THE JOKERS"),
        "",
        "Five jokers are shuffled in, and they are NOT wild: a joker never helps",
        "a straight, a flush, or three or four of a kind, and two jokers are no",
        "pair. But three of a kind with two jokers beside it is a FULL HOUSE.",
        "Five jokers in one hand: BANKRUPT! All your money is gone at once.",
    ],
    [
        heading("YOUR MONEY"),
        "",
        "Your money is your score for the month. Everyone starts the month with",
        "500, and what you hold at the end of a day is carried over to the next.",
        "Go broke and your play is over for the day; the next time you sit down",
        "at the table you are handed a fresh 500.",
        "",
        heading("DAILY HANDS AND EXTRA DAYS"),
        "",
        "Each day gives you a set number of hands; the table counts them for",
        "you. When they are gone you may be offered an extra day:",
        "   a MAKE-UP day is a day earlier this month that you missed;",
        "   a PLAY-AHEAD day is a later day of this month, offered near the end",
        "   of the month once no missed days are left.",
        "The calendar marks each day X (played), O (playable) or U (unplayable).",
        "Enter the number of an O day and a full day of hands is yours at once.",
        "Your sysop sets the hands per day and how many extra days you may take",
        "on any one day.",
    ],
    [
        heading("CHAMPIONS AND THE SCORE CARD"),
        "",
        "The score card ranks this month's players by their money. Above the",
        "list stand last month's champion, who ended last month with the most",
        "money, and the all-time champion, holder of the best score ever seen.",
        "When a new month begins the list is cleared and everyone starts again",
        "with 500.",
        "",
        heading("KEYS AT THE TABLE"),
        "",
        "   2 ............ lower the bet          R ...... redraw the screen",
        "   8 ............ raise the bet          A ...... colour / monochrome",
        "   Space or 5 ... deal the cards         H ...... these instructions",
        "                                         Q ...... quit the game",
        "",
        heading("Good luck at the table!"),
    ],
]


def main():
    lines = []
    for number, page in enumerate(PAGES, 1):
        if len(page) > PAGE or (number < len(PAGES) and len(page) != PAGE):
            sys.exit(f"page {number} has {len(page)} lines; every page but the last needs {PAGE}")
        lines += page
    if len(lines) % PAGE == 0:
        sys.exit("a last page of exactly 18 lines would be followed by an empty one")
    for line in lines:
        room = 76 if not line.startswith("~") else HEADING_WIDTH
        if len(line) > room or not line.isascii():
            sys.exit(f"line too long or not ASCII: {line!r}")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(root, "data", "QUILL-DR.HPS"), "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("ascii"))


if __name__ == "__main__":
    main()
