// Scoring, naming and paying the caller's five cards. Jokers are not wild: rank 0, suit 0.
#include "game/hand_evaluation.h"

#include <array>
#include <string>

namespace quill {
namespace {

const char* HighCardName(int rank) {
    switch (rank) {
        case 14: return "Ace";
        case 13: return "King";
        case 12: return "Queen";
        case 11: return "Jack";
        case 10: return "Ten";
        case 9: return "Nine";
        case 8: return "Eight";
        case 7: return "Seven";
        case 6: return "Six";
        case 5: return "Five";
        case 4: return "Four";
        case 3: return "Three";
        case 2: return "Two";
        case 0: return "BANKRUPT!";
        default: return "";
    }
}

// Plural rank names for the pair texts, indexed by rank 2..14.
const char* PairWord(int rank) {
    static constexpr std::array<const char*, 15> kWords{"",      "",       "Twos",  "Threes", "Fours",
                                                       "Fives", "Sixes",  "Sevens", "Eights", "Nines",
                                                       "Tens",  "Jacks",  "Queens", "Kings",  "Aces"};
    return rank >= 0 && rank <= 14 ? kWords[static_cast<size_t>(rank)] : "";
}

// Multiples of the bet by payout class 0..9; class 9 (the bankruptcy hand) pays nothing.
constexpr std::array<int64_t, 10> kMultiple{0, 1000, 500, 150, 80, 30, 10, 5, 2, 0};

constexpr int16_t kBankruptcyClass = 9;

}  // namespace

int16_t Evaluate(const Deck& deck, const Hand& hand) {
    int R[6];
    for (int k = 1; k <= 5; ++k) R[k] = hand[k].rank;
    auto suitOf = [&](int k) { return deck[hand[k].position].suit; };

    bool flush = true;
    for (int k = 2; k <= 5; ++k)
        if (suitOf(k) != suitOf(1)) flush = false;

    bool straight = true;
    for (int k = 1; k <= 4; ++k)
        if (R[k] != R[k + 1] + 1) straight = false;
    if (R[1] == 14 && R[2] == 5 && R[3] == 4 && R[4] == 3 && R[5] == 2) straight = true;

    if (straight && flush) return 20000;
    if (flush) return 17000;
    if (straight) return 16000;

    // Four of a kind: the middle card belongs to any four of a sorted hand.
    int v = R[3];
    int differ = 0;
    for (int k = 1; k <= 5; ++k)
        if (R[k] != v) ++differ;
    if (differ <= 1 && v != 0) return static_cast<int16_t>(19000 + 20 * v);

    // Three of a kind, and a full house when the other two cards pair up (two jokers do).
    bool found = false;
    bool low = false;
    int T = 0;
    for (int j = 1; j <= 5 && !found; ++j) {
        int count = 0;
        for (int i = 1; i <= 5; ++i) {
            if (i == j || R[i] != R[j]) continue;
            if (++count == 2) {
                if (R[j] != 0) {
                    found = true;
                    T = R[i];
                    low = (i == 4 || i == 5);
                }
                break;
            }
        }
    }
    if (found) {
        bool fullHouse = low ? R[1] == R[2] : R[4] == R[5];
        int P = low ? R[1] : R[4];
        return static_cast<int16_t>(fullHouse ? 18000 + 20 * T + P : 15000 + 20 * T);
    }

    // Pairs: the first two runs of equal neighbours (a jokers' pair counts for the encoding only).
    int A = 0, B = 0, n = 0;
    for (int k = 1; k <= 4; ++k) {
        if (R[k] != R[k + 1]) continue;
        ++n;
        if (n == 1) {
            A = R[k];
        } else if (n == 2) {
            B = A;
            A = R[k];
        }
    }
    if (B > 0) return static_cast<int16_t>(1000 * B + A);
    if (A > 0) return static_cast<int16_t>(100 * A);
    return static_cast<int16_t>(R[1]);
}

HandName NameOf(const Hand& hand, int16_t handScore) {
    int highest = hand[1].rank;
    std::string high = HighCardName(highest);

    // Five jokers: the only hand whose highest card is a joker. It is the house's bankruptcy hand.
    if (highest == 0) return {high, kBankruptcyClass};

    if (handScore == 20000) {
        return {high + " High Straight Flush", 1};
    }
    if (handScore >= 19000 && handScore <= 19999) {
        return {"Four Of A Kind", 2};
    }
    if (handScore >= 18000 && handScore <= 18999) {
        return {"Full House", 3};
    }
    if (handScore == 17000) {
        return {high + " High Flush", 4};
    }
    if (handScore == 16000) {
        return {high + " High Straight", 5};
    }
    if (handScore >= 15000 && handScore <= 15999) {
        return {"Three Of A Kind", 6};
    }
    if (handScore >= 15 && handScore <= 14999) {
        // The pair ranks are read back from the score's digits.
        std::string digits = std::to_string(handScore);
        size_t lead = (handScore < 1000 || (handScore >= 2000 && handScore <= 9999)) ? 1 : 2;
        int A = std::stoi(digits.substr(0, lead));
        int B = std::stoi(digits.substr(digits.size() - 2));
        int16_t rank = 0;
        if (A > 1) rank = 8;
        if (B > 1) rank = 7;
        std::string name = std::string("A Pair Of ") + PairWord(A);
        if (B >= 2 && B <= 13) name += std::string(" & ") + PairWord(B);
        return {name, rank};
    }
    if (high.rfind("BANK", 0) == 0) return {high, 0};
    return {high + " High", 0};
}

int16_t ScoreHand(const TablePart& table) { return Evaluate(table.deck, table.hand); }

std::string NameHand(SessionState& s, int16_t handScore) {
    HandName n = NameOf(s.table.hand, handScore);
    s.table.handRank = n.rank;
    return n.text;
}

Currency PayoutFor(int16_t handRank, Currency bet) {
    if (handRank < 0 || handRank > 9 || handRank == kBankruptcyClass) return Currency{};
    return bet * kMultiple[static_cast<size_t>(handRank)];
}

Currency Payout(PlayerPart& player, int16_t handRank, Currency bet) {
    // The bankruptcy hand empties the bankroll before it pays nothing.
    if (handRank == kBankruptcyClass) player.record.monthlyScore = Currency{};
    return PayoutFor(handRank, bet);
}

}  // namespace quill
