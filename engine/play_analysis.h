// What each card of a played hand cost against best play: the hand replayed
// card by card from the deal, every card's figures from the engine. Plain
// code on one solver, no threads.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/dealer.h"
#include "engine/engine.h"
#include "notation/contract_text.h"

namespace engine {

struct PlayedCard {
  int card = 0;  // card index
  Seat seat = Seat::kNorth;
  // The tricks the card's side takes in the whole hand with best play from
  // here: after its best card, and after the card played.
  int best = 0;
  int tricks = 0;
  int cost() const { return best - tricks; }
};

struct PlayAnalysis {
  int doubleDummy = 0;            // declarer's side's tricks with best play before the lead
  std::vector<PlayedCard> cards;  // the cards played, in order
  int declarerTaken = 0, defendersTaken = 0;  // tricks completed
  // Declarer's side's tricks: those taken, and best play after the last card.
  int result = 0;
  std::string error;     // when not empty, the play stops at the card it names
  bool stopped = false;  // keepGoing said no: the rest is not analysed
};

// tricks[t][seat]: the card each seat played to trick t + 1, -1 for none (a
// hand stops at the first card not played). The first trick is led by
// `leader`, which must be declarer's left-hand opponent. keepGoing, when
// given, is asked before every solve (a caller that can be interrupted).
PlayAnalysis analysePlay(Solver& solver, const DealCards& deal, const notation::Contract& contract,
                         Seat leader, const std::vector<std::array<int, 4>>& tricks,
                         const std::function<bool()>& keepGoing = nullptr);

}  // namespace engine
