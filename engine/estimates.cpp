#include "engine/estimates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/engine.h"

namespace engine {

namespace {

// The high-card points of card i (ace 4, king 3, queen 2, jack 1).
int pointsOf(int i) {
  const int rank = 12 - i % 13;
  return rank >= 9 ? rank - 8 : 0;
}

}  // namespace

SideStrength sideStrength(const int cards[52], notation::Strain strain) {
  SideStrength side;
  for (int i = 0; i < 52; i++) {
    const int v = cards[i];
    if (v < 1 || v > 4) continue;
    side.points[(v - 1) & 1] += pointsOf(i);
    if (i / 13 == notation::index(strain)) side.trumps[(v - 1) & 1]++;
  }
  return side;
}

int weakestHand(const int cards[52]) {
  int points[4] = {};
  for (int i = 0; i < 52; i++) points[cards[i] - 1] += pointsOf(i);
  int weakest = 0;
  for (int player = 1; player < 4; player++)
    if (points[player] < points[weakest]) weakest = player;
  return weakest;
}

// Fitted to the tables of random deals: within one trick four times in
// five, against one in three for a flat 7.
int guessedTricks(const SideStrength& side) {
  const int points = side.points[0] - side.points[1];
  const int trumps = side.trumps[0] - side.trumps[1];
  return std::clamp(int(std::lround(6.5 + 0.21 * points + 0.59 * trumps)), 0, 13);
}

// A least-squares fit of the log of a column's nodes over 120 random deals
// (on 240 others its correlation with them is 0.52 for suit columns, 0.32
// for notrump ones). Columns take longer when the result is near an even
// split and no side has the longer trumps, and on deals with voids; long
// suits shorten them.
double columnCostEstimate(const int cards[52], notation::Strain strain) {
  const SideStrength side = sideStrength(cards, strain);
  int length[4][4] = {};
  for (int i = 0; i < 52; i++)
    if (cards[i] >= 1 && cards[i] <= 4) length[cards[i] - 1][i / 13]++;
  int voids = 0, squares = 0, longest = 0;
  for (const auto& hand : length)
    for (int n : hand) {
      voids += n == 0;
      squares += n * n;
      longest = std::max(longest, n);
    }
  const int trumps =
      strain == notation::Strain::kNotrump ? 0 : std::abs(side.trumps[0] - side.trumps[1]);
  return -0.25 * std::fabs(guessedTricks(side) - 6.5) - 0.14 * trumps + 1.04 * voids -
         0.018 * squares - 0.18 * longest;
}

}  // namespace engine
