// The cut-offs: bounds on a zero-window question found from the cards alone,
// without searching. Each one returns a bound or nothing (kNoBound); the search asks
// them in one order, at three points of a node (see CutoffStage), and the
// order itself is the list kCutoffs in cutoffs.cpp: a new cut-off is its
// body and one line in that list.
#pragma once

#include "engine/holding.h"
#include "engine/play_state.h"

namespace engine {

// Where in a node the search asks a cut-off.
enum class CutoffStage {
  kBeforeTable,  // at a trick start, before the table is probed
  kAfterTable,   // at a trick start, when the table did not decide
  kSecondHand,   // second hand to play
};

// "Can North-South take at least target tricks from the current trick on?"
// as the cut-offs see it: from the side on lead of the current trick.
struct Question {
  int leader;
  int left;           // the tricks still to play, the current one included
  int needed;         // the tricks the side on lead needs to decide the question its way
  int opponentsNeed;  // and those its opponents need
  int sideWins;       // North-South's bound when the side on lead is sure of its tricks
  int opponentsWin;   // and when its opponents are sure of theirs
};

inline Question questionOf(const PlayState& play, int target) {
  Question q;
  q.leader = play.trick().leader;
  q.left = play.tricksLeft();
  const bool northSouth = isNorthSouth(q.leader);
  q.needed = northSouth ? target : q.left - target + 1;
  q.opponentsNeed = q.left + 1 - q.needed;
  q.sideWins = northSouth ? target : target - 1;
  q.opponentsWin = northSouth ? target - 1 : target;
  return q;
}

// A cut-off's answer when it does not decide. (A plain int, not an
// optional: the optional's two fields, stored apart and read as one word,
// cost the second hand's nodes a sixth of their time.)
constexpr int kNoBound = -1;

// The bound of the first cut-off of kStage that decides the question, or
// kNoBound; ranks then receives the cards that decided it (and is left alone
// otherwise).
template <CutoffStage kStage>
int cutOff(const PlayState& play, const Question& q, DecidingRanks* ranks);

// For the tests: the name of the first cut-off of stage that decides the
// question and its bound, or a null name.
struct CutoffDecision {
  const char* name;
  int bound;
};
CutoffDecision decidingCutoff(CutoffStage stage, const PlayState& play, const Question& q);

}  // namespace engine
