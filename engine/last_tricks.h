// The last tricks of the search, settled apart from it: with so few cards
// left, a plain minimax over the hands' few cards costs less than the
// search's machinery (cut-offs, move lists, ordering) card by card.
#pragma once

#include "engine/holding.h"
#include "engine/play_state.h"

namespace engine {

// The trick starts with at most this many tricks left are settled here.
constexpr int kLastTricksSolved = 2;

// At a trick start with 1 <= tricks left <= kLastTricksSolved and
// 0 < target <= tricks left: can North-South take at least target tricks?
// Answers as the search does (a bound on their tricks: at least the value
// when it reaches the target, at most the value when it does not); ranks
// receives the ranks that decided it.
int lastTricks(const PlayState& play, int target, DecidingRanks* ranks);

}  // namespace engine
