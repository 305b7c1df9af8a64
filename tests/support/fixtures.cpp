/*
 * Prepares the solver tables once per process and turns dotted suit holdings into card array
 * entries.
 */
#include "support/fixtures.h"

#include <cstdlib>
#include <stdexcept>

#include "bridge/position.h"

void ensureTables() {
  static bool ready = false;
  if (!ready) {
    if (!Position::AllocateTables()) std::abort();
    ready = true;
  }
}

void place(int cards[52], int value, const std::string& holding) {
  int suit = 0;
  for (char c : holding) {
    if (c == '.') {
      suit++;
      continue;
    }
    const int rank = support::rankOfLetter(c);
    if (rank < 0) throw std::invalid_argument(std::string("bad rank ") + c);
    // Indices run downwards in rank: rank 12 lands on the suit's first index, rank 0 on its last.
    cards[suit * 13 + 12 - rank] = value;
  }
}
