// The cards of the table: a 57-card deck (52 cards and five jokers) and the five-card hand.
#pragma once
#include <array>
#include <cstdint>

namespace quill {

struct Card {
    int16_t suit = 0;    // 3 hearts, 4 diamonds, 5 clubs, 6 spades (their CP437 symbols), 0 joker
    int16_t rank = 0;    // 2..14 (14 ace), 0 joker
    int16_t colour = 0;  // foreground of the face: 4 red or 0 black
};

struct Deck {
    std::array<Card, 58> cards{};  // positions 1..57; [0] unused
    Card& operator[](int p) { return cards[static_cast<size_t>(p)]; }
    const Card& operator[](int p) const { return cards[static_cast<size_t>(p)]; }
};

struct HandEntry {
    int16_t position = 0;  // deck position 1..5
    int16_t rank = 0;
};

struct Hand {
    std::array<HandEntry, 6> entries{};  // entries 1..5, highest rank first; [0] unused
    HandEntry& operator[](int k) { return entries[static_cast<size_t>(k)]; }
    const HandEntry& operator[](int k) const { return entries[static_cast<size_t>(k)]; }
};

}  // namespace quill
