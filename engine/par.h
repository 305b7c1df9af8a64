// Duplicate scoring and the par result of a full deal's makeable-tricks table.
//
// Par is the result when both sides bid and play double dummy: the side
// whose highest makeable contract ranks higher (the dealer's side when both
// make the same one: it bids first) opens with a contract it makes above
// everything the other side makes; then each side bids over the other's
// contract when it has one ranking above it that scores better for it (one
// that makes, or a doubled sacrifice that costs less) and the auction still
// ends at par. A contract that makes is left undoubled, one that goes down
// is doubled; each side takes whichever declarer of the strain takes more
// tricks. The par contracts are where that auction ends.
//
// Contract notation: level, strain (S, H, D, C, NT), "X" when the contract is
// a doubled sacrifice that goes down, then "-" and the declarers that reach
// the par score: "NS" or "EW" when both partners do, otherwise the one seat,
// e.g. "4H-NS", "4SX-EW", "5D-N". Overtricks are not written; the score
// carries them ("3NT-NS" at 430 is 3NT with an overtrick).
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "notation/types.h"

namespace engine {

using Vulnerability = notation::Vulnerability;
enum class Doubling { kUndoubled, kDoubled, kRedoubled };

bool isVulnerable(Vulnerability vulnerability, Seat seat);

// The duplicate score of the declaring side for a contract of level 1..7 in
// strain that took the given tricks: positive when it
// made (trick score, part-score, game and slam bonuses, insult, overtricks),
// negative when it went down.
int contractScore(int level, Strain strain, int tricks, bool vulnerable, Doubling doubling);

struct Par {
  int score = 0;  // North-South's view; 0 for a board passed out
  // Every par contract: for each side and strain the lowest level at which
  // the auction ends, one that scores the par result and that the other side
  // cannot profitably outbid. Lowest level first; within a level clubs,
  // diamonds, hearts, spades, notrump.
  std::vector<std::string> contracts;
};

Par par(const TrickTable& table, Seat dealer, Vulnerability vulnerability);

}  // namespace engine
