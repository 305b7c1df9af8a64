// What a simulation knows about the unseen hands: given cards, high-card
// points of a seat or a side, suit lengths and shapes, read from arguments
// such as "N=AKQ2.K43.J92.A87", "hcp:NS=25+", "S:N=5+" or "balanced:S".
// Every constraint must hold; repeating a form narrows it further.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "notation/types.h"

namespace notation {

// An inclusive range of counts.
struct Range {
  int low = 0;
  int high = 40;
  bool contains(int value) const { return low <= value && value <= high; }
};

struct SeatConstraints {
  Range points{0, 37};  // 4-3-2-1 high-card points
  // The length of spades, hearts, diamonds, clubs in the hand.
  std::array<Range, 4> length{Range{0, 13}, Range{0, 13}, Range{0, 13}, Range{0, 13}};
  bool balanced = false;  // 4-3-3-3, 4-4-3-2 or 5-3-3-2
};

struct DealConstraints {
  // Card index (spades ace to two, then hearts, diamonds, clubs) -> 0 when
  // the card is drawn, 1..4 when it is given to North, East, South, West.
  std::array<int, 52> given{};
  std::array<SeatConstraints, 4> seats;
  // North-South's and East-West's points, and their lengths in each suit.
  std::array<Range, 2> sidePoints{Range{0, 40}, Range{0, 40}};
  std::array<std::array<Range, 4>, 2> sideLength{};
  // Empty while every argument read is a constraint; otherwise the first
  // refusal, naming its argument, and the rest is not to be used.
  std::string error;

  DealConstraints() {
    for (auto& side : sideLength) side.fill(Range{0, 13});
  }
};

// Adds one argument's constraint, or its refusal to error when the argument
// is not a constraint or contradicts the given cards (a card given to two
// seats, more than 13 cards in a hand). Nothing once error is set.
void addConstraint(const std::string& argument, DealConstraints& constraints);

// Every argument in turn; the first refusal stops.
DealConstraints parseConstraints(const std::vector<std::string>& arguments);

}  // namespace notation
