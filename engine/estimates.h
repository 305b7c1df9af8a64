// Cheap figures of a deal, read before any search: first guesses for the
// search and the batch's order.
#pragma once

#include "notation/types.h"

namespace engine {

// Per side (0 North-South, 1 East-West): high-card points and trumps in
// strain, of the cards in the hands.
struct SideStrength {
  int points[2] = {0, 0};
  int trumps[2] = {0, 0};
};

SideStrength sideStrength(const int cards[52], notation::Strain strain);

// Of a full deal: the hand (0 North .. 3 West) with the fewest high-card
// points, the first in seat order on a tie.
int weakestHand(const int cards[52]);

// A first guess at North-South's tricks.
int guessedTricks(const SideStrength& side);

// How long one strain's column of a full deal's table may take, on a log
// scale (one more is about e times the nodes): good enough to start the
// slow columns of a batch first, no more.
double columnCostEstimate(const int cards[52], notation::Strain strain);

}  // namespace engine
