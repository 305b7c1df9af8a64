// The request body, read in this one place for every program that takes
// one, so that they agree on what a position is: two characters that are
// never looked at, the strain digit (0..4 = spades, hearts, diamonds, clubs,
// notrump), the digit of the player to move (0..3 = North, East, South,
// West) and one digit per card in card-index order.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "notation/types.h"

namespace notation {

// How strictly a body is read.
enum class RequestRules {
  // solver.cgi's reading, kept as it has always been: the first 56
  // characters, anything after them unread; a table that shows a revoke is
  // taken as it stands.
  kSolverCgi,
  // The engine's readers (ddsolve figures, the JSON endpoint, the bench):
  // exactly 56 characters, because a longer body is not a position its
  // sender meant to be cut short (two lines run together through CR-only
  // line ends, a doubled digit), and no table card that revokes, because no
  // legal play reaches that position.
  kExact,
};

struct RequestPosition {
  // Per card index: 0 out of play, 1..4 in the hand of North..West, 5..8 on
  // the table, played to the current trick by North..West.
  std::array<int, kCards> cards{};
  Strain strain = Strain::kSpades;
  Seat mover = Seat::kNorth;
  // Empty when the body is a position; otherwise one short line, "request
  // error: ...", that says what is wrong, and the rest is not to be used.
  std::string error;
};

// body holds length bytes, any bytes, not necessarily zero-terminated. At
// most the first 56 are ever read.
RequestPosition readRequest(const char* body, std::size_t length, RequestRules rules);

}  // namespace notation
