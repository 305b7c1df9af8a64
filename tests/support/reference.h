// A plain minimax double-dummy solver used as an oracle for the real one.
// It trades all speed for obviously correct rules; endings of up to five
// cards per hand solve quickly, full deals do not.
#pragma once

#include <array>

namespace reference {

struct Result {
  // Tricks of the mover's side from the current trick on, current trick included.
  int tricks = 0;
  // For each card index: the mover side's tricks if the mover plays that card
  // now, or -1 when the card is not a legal play.
  std::array<int, 52> cardValue{};
};

// cards: the 52-entry card array of a request (0 gone, 1..4 in the hand of
// player value - 1, 5..8 on the table played by player value - 5), trump 0..3
// or 4 for notrump, mover 0..3. Throws std::invalid_argument when the
// position is inconsistent (uneven hands, bad table, mover with no cards).
Result solve(const int* cards, int trump, int mover);

// Index 0..3 (in playing order) of the card that wins a trick made of the
// four card indices in played, the first being the lead.
int trickWinner(const int played[4], int trump);

}  // namespace reference
