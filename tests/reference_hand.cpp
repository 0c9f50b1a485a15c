/*
 * Scores a five-card hand by the test's own reading of the pay rules. Jokers (rank 0) are split
 * from the real ranks, and the real ranks are sorted highest first. Flush and straight are tested
 * only when there are no jokers. The rank counts then pick the first category that matches, from
 * straight flush down to high card, and the hand's name and bet multiple are returned. CardWord
 * and PluralWord turn ranks 2 to 14 into the words used in those names.
 */
#include "reference_hand.h"

#include <algorithm>
#include <map>

namespace quill::e2e {

namespace {

const char* CardWord(int rank) {
    static const char* words[] = {"", "", "Two", "Three", "Four", "Five", "Six", "Seven",
                                  "Eight", "Nine", "Ten", "Jack", "Queen", "King", "Ace"};
    // Ranks outside 2..14, including a joker's 0, give "?".
    return (rank >= 2 && rank <= 14) ? words[rank] : "?";
}

const char* PluralWord(int rank) {
    static const char* words[] = {"", "", "Twos", "Threes", "Fours", "Fives", "Sixes", "Sevens",
                                  "Eights", "Nines", "Tens", "Jacks", "Queens", "Kings", "Aces"};
    return (rank >= 2 && rank <= 14) ? words[rank] : "?";
}

}  // namespace

ExpectedHand ExpectHand(const std::vector<FaceCard>& cards) {
    std::vector<int> ranks;  // the real cards, highest first
    int jokers = 0;
    for (const FaceCard& c : cards) {
        if (c.rank == 0)
            ++jokers;
        else
            ranks.push_back(c.rank);
    }
    // With five jokers, ranks is empty, so front() below would have no element to read.
    if (jokers == 5) return {};
    std::sort(ranks.rbegin(), ranks.rend());
    // For the A-5-4-3-2 wheel, high is 14, so the name reads "Ace High Straight".
    const int high = ranks.front();

    // Any joker rules out a flush; otherwise every card must match the first card's suit.
    bool flush = jokers == 0;
    for (const FaceCard& c : cards) flush = flush && c.suit == cards[0].suit;

    bool straight = false;
    if (jokers == 0) {
        bool run = true;
        for (size_t i = 0; i + 1 < ranks.size(); ++i) run = run && ranks[i] == ranks[i + 1] + 1;
        // A pair breaks the run because equal neighbours differ by 0, not 1; the ace-low wheel is
        // accepted by the explicit comparison.
        straight = run || ranks == std::vector<int>{14, 5, 4, 3, 2};
    }
    if (straight && flush) return {std::string(CardWord(high)) + " High Straight Flush", 1000};

    std::map<int, int> count;
    for (int r : ranks) ++count[r];
    int four = 0, three = 0;
    std::vector<int> pairs;  // highest first
    // Reverse map order visits ranks from high to low, so pairs ends up highest first.
    for (auto it = count.rbegin(); it != count.rend(); ++it) {
        if (it->second == 4) four = it->first;
        if (it->second == 3) three = it->first;
        if (it->second == 2) pairs.push_back(it->first);
    }
    if (four) return {"Four Of A Kind", 500};
    // Two jokers count as the pair, so K,K,K,0,0 is a full house.
    if (three && (!pairs.empty() || jokers == 2)) return {"Full House", 150};
    if (flush) return {std::string(CardWord(high)) + " High Flush", 80};
    if (straight) return {std::string(CardWord(high)) + " High Straight", 30};
    if (three) return {"Three Of A Kind", 10};
    // For example, 9,9,4,4,Ace gives "A Pair Of Nines & Fours".
    if (pairs.size() == 2)
        return {std::string("A Pair Of ") + PluralWord(pairs[0]) + " & " + PluralWord(pairs[1]), 5};
    if (pairs.size() == 1) return {std::string("A Pair Of ") + PluralWord(pairs[0]), 2};
    return {std::string(CardWord(high)) + " High", 0};
}

}  // namespace quill::e2e
