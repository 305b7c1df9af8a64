// A hand's cards of one suit as a 13-bit set, and the bit queries the search
// makes of such sets.
#pragma once

#include <cstdint>
#include <cstring>

namespace engine {

// A 13-bit set of ranks of one suit: bit r is rank r (0 = two .. 12 = ace).
using Holding = std::uint16_t;

inline int highestRank(Holding h) { return 31 - __builtin_clz(unsigned(h)); }
inline int countOf(Holding h) { return __builtin_popcount(unsigned(h)); }

// The top n cards of a holding (all of them when it has fewer).
inline Holding topCards(Holding h, int n) {
  for (int extra = countOf(h) - n; extra > 0; extra--) h &= Holding(h - 1);
  return h;
}

// The rank of the n-th highest card of h (1 <= n <= the cards in h), looked
// up in its top six ranks or its low seven.
struct NthHighestTable {
  std::int8_t high[64][7];  // by h >> 7, ranks 7-12
  std::int8_t low[128][8];  // by h & 0x7F, ranks 0-6
  constexpr NthHighestTable() : high(), low() {
    for (int h = 0; h < 64; h++)
      for (int r = 5, n = 0; r >= 0; r--)
        if (h >> r & 1) high[h][++n] = std::int8_t(r + 7);
    for (int h = 0; h < 128; h++)
      for (int r = 6, n = 0; r >= 0; r--)
        if (h >> r & 1) low[h][++n] = std::int8_t(r);
  }
};
inline constexpr NthHighestTable kNthHighest{};

inline int nthHighestRank(Holding h, int n) {
  const int high = h >> 7, inHigh = __builtin_popcount(unsigned(high));
  // Both looked up, one kept: which one is hard to predict.
  const int fromHigh = kNthHighest.high[high][n < 6 ? n : 6];
  const int fromLow = kNthHighest.low[h & 0x7F][n > inHigh ? n - inHigh : 0];
  return n <= inHigh ? fromHigh : fromLow;
}

// The cards of holding mine above every other card of the suit in play.
inline Holding aboveOthers(Holding mine, Holding inPlay) {
  const Holding others = Holding(inPlay & ~mine);
  // (Without a branch: no others, no bits cleared.)
  return Holding(mine & ~(((2u << highestRank(Holding(others | 1))) >> (others == 0)) - 1));
}

// The top of the run of touching cards (as the move generator makes them)
// that holds card `rank` of holding `mine`; elsewhere: the suit's other cards
// in play at the trick start.
inline int runTopOver(Holding mine, unsigned elsewhere, int rank) {
  const unsigned above = elsewhere & ~((2u << rank) - 1);
  // (Nothing above: every bit of the mask is set.)
  return highestRank(Holding(mine & ((above & (0u - above)) - 1)));
}

// The bit offset of a card's owner in its suit's owners word: two bits a
// card, the top card at bits 24-25.
inline int ownerShift(Holding inPlay, int rank) {
  return 24 - 2 * countOf(Holding(inPlay >> (rank + 1)));
}

// Ranks per suit that decided a result (partition search). Only a suit's
// lowest one counts: every card in play above it decided too.
struct DecidingRanks {
  Holding suit[4];
  void clear() { setWord(0); }
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "suit s of the word at bits 16s");
  // The four suits as one word, suit s at bits 16s. The search reads and
  // writes whole words where it can: a word read just after one suit's two
  // bytes were written waits for that write to reach the cache.
  std::uint64_t word() const {
    std::uint64_t w;
    std::memcpy(&w, suit, sizeof w);
    return w;
  }
  void setWord(std::uint64_t w) { std::memcpy(suit, &w, sizeof w); }
  void add(const DecidingRanks& o) { setWord(word() | o.word()); }
  // Adds ranks of suit s.
  void add(int s, Holding ranks) { setWord(word() | std::uint64_t(ranks) << (16 * s)); }
};

}  // namespace engine
