// The simulation behind the notrump suit tables. The tables themselves are
// computed once at build time (bridge/suit_table_gen.cpp) and linked into the
// program, so that a request never spends time simulating them.
#include "bridge/position.h"

namespace {

// Removes the card at position p (0 = highest) from a two-bit owner pattern;
// the lower cards move up one position.
uint32_t removeAt(uint32_t pattern, int p) {
  uint32_t low = pattern & ((1u << (2 * p)) - 1);
  uint32_t high = pattern >> (2 * p + 2);
  return low | (high << (2 * p));
}

// Position of the lowest card (highest position) that owner holds.
int lowestCardOf(uint32_t pattern, int cardsLeft, int owner) {
  for (int p = cardsLeft - 1; p >= 0; p--)
    if (int((pattern >> (2 * p)) & 3) == owner) return p;
  return -1;
}

}  // namespace

// Plays one suit out for as long as the side on lead holds the top card.
uint16_t Position::simulateSuit(int cardsLeft, uint32_t owners) {
  int count[4] = {0, 0, 0, 0};
  for (int k = 0; k < cardsLeft; k++) count[(owners >> (2 * k)) & 3]++;
  uint32_t pattern = owners;
  int shared = 0, leaderEntry = 0, partnerEntry = 0, leaderTricks = 0, partnerTricks = 0;
  bool drop = false;
  while (cardsLeft > 0) {
    int w = int(pattern & 3);
    if (w == 1 || w == 3) break;
    count[w]--;
    cardsLeft--;
    pattern >>= 2;
    int q = w ^ 2;
    if (count[q] > 0) {
      if (w == 0)
        leaderEntry = 1;
      else
        partnerEntry = 1;
      if (drop) {
        drop = false;
        if (q == 0)
          leaderEntry = 0;
        else
          partnerEntry = 0;
      }
      pattern = removeAt(pattern, lowestCardOf(pattern, cardsLeft, q));
      count[q]--;
      cardsLeft--;
      shared++;
    } else if (w == 0) {
      leaderTricks++;
    } else {
      partnerTricks++;
    }
    for (int opponent = 1; opponent <= 3; opponent += 2) {
      if (count[opponent] == 0) continue;
      int p = lowestCardOf(pattern, cardsLeft, opponent);
      pattern = removeAt(pattern, p);
      count[opponent]--;
      cardsLeft--;
      if (p == 0) drop = true;
    }
  }
  return uint16_t(shared | leaderEntry << 4 | partnerEntry << 5 | leaderTricks << 8 |
                  partnerTricks << 12);
}
