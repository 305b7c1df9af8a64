// JSON lines of ddsolve and the page's answers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "notation/types.h"

namespace notation {

// A JSON string literal (quotes included) for text.
std::string jsonString(const std::string& text);

// A position's figures as a solver found them.
struct CardFigures {
  int ns = 0;     // tricks North-South take from the current trick on
  int ew = 0;     // likewise East-West
  int best = -1;  // card index of a best card of the player to move, -1 for none
  // Per card index: the mover's side's tricks when the mover plays it now; -1: not playable.
  std::array<int, kCards> cardValue{};
  std::uint64_t nodes = 0;
};

// {"ns":7,"ew":6,"best":"as","cards":{"as":7,...},"nodes":12345,"ms":3.2}:
// cards in card-index order (spades ace to two, then hearts, diamonds, clubs),
// named as in the report (rank letter, suit letter).
std::string figuresJson(const CardFigures& figures, double milliseconds);

// {"error":"..."}
std::string errorJson(const std::string& message);

}  // namespace notation
