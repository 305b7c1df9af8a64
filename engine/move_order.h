// Move ordering: the cards of the player to move, one per run of touching
// cards, in the order the search tries them. A leader's cards by score (the
// table's hints, the lead history, card-play rules); a follower's first card
// by the follow scores' rules, his others as generated. The weights are
// named in move_order.cpp.
#pragma once

#include <cstdint>

#include "engine/play_state.h"
#include "engine/transposition_table.h"

namespace engine {

struct Move {
  std::int8_t suit;
  std::int8_t rank;    // the top card of a run of touching cards
  std::int8_t low;     // the run's lowest card
  std::int16_t score;  // move ordering: higher first
};

inline bool sameCard(Move m, Card c) { return m.suit == c.suit && m.rank == c.rank; }

// Per leader, suit and place from the top: the weight of the leads that cut
// after another lead had failed (more for more tricks left). Move ordering
// only; forgotten with the table.
class LeadHistory {
 public:
  void clear();
  // Every weight halved: a new column of a table weighs the cuts of the
  // columns before it less than its own.
  void halve() {
    for (auto& leader : weight_)
      for (auto& suit : leader)
        for (std::uint64_t& w : suit) w >>= 1;
  }
  // Lead m of the current trick cut after another lead had failed.
  void recordCut(const PlayState& play, Move m) {
    const int leader = play.trick().leader;
    weight_[leader][int(m.suit)][fromTop(play, m)] += std::uint64_t(1)
                                                      << (3 * play.tricksLeft() / 2);
  }
  std::uint64_t weight(const PlayState& play, Move m) const {
    return weight_[play.trick().leader][int(m.suit)][fromTop(play, m)];
  }

 private:
  static int fromTop(const PlayState& play, Move m) {
    return countOf(Holding(play.inPlay[int(m.suit)] >> m.rank));
  }
  std::uint64_t weight_[4][4][14] = {};
};

// The moves of the player at place kPlace in the trick, unordered: a
// leader's suit by suit from the top, a follower's from the bottom up. A
// follower void in the suit led whose first card, of failedSuit, failed
// lists his other suits first, then his trumps, failedSuit last.
template <int kPlace>
int generateMoves(const PlayState& play, Move* out, int failedSuit = -1);

// The table's best cards of a probe, as cards of the leader to try first in
// this order; returns their count.
int leadHints(const PlayState& play, const TableHit& hit, Card* hints);

// Sorts list best first by the order's scores. hints: a leader's cards to
// try first, in this order (see leadHints).
template <int kPlace>
void orderMoves(const PlayState& play, const LeadHistory& history, Move* list, int count,
                const Card* hints, int hintCount);

// Without hints: every lead scored, the best put first (the first of equal
// scores, as the sort would), the rest left unsorted.
void scoreLeadsBestFirst(const PlayState& play, const LeadHistory& history, Move* list, int count);

// Once the first lead has failed: the rest by score, the first kept first
// (without hints the scores are already set); after a failed cash of the
// suit's top card, the suit's other leads come later.
void orderLeadsAfterFirst(const PlayState& play, const LeadHistory& history, Move* list, int count,
                          const Card* hints, int hintCount);

// A leader's list put in the order the search tries it, as far as needed
// before the first card: false when the rest waits for orderLeadsAfterFirst.
// The table's best lead goes first whatever the rest scores, and usually
// decides: the others are scored only when it does not. Without hints the
// best by score goes first, and the rest is sorted only when it fails (half
// of such nodes cut at once).
inline bool orderLeadsFirst(const PlayState& play, const LeadHistory& history, Move* list,
                            int count, const Card* hints, int hintCount) {
  if (hintCount == 0) {
    scoreLeadsBestFirst(play, history, list, count);
    return false;
  }
  for (int i = 0; i < count; i++) {
    if (!sameCard(list[i], hints[0])) continue;
    const Move best = list[i];
    for (int j = i; j > 0; j--) list[j] = list[j - 1];
    list[0] = best;
    return false;
  }
  // The best lead is no card of this list: the whole list by score.
  orderMoves<0>(play, history, list, count, hints, hintCount);
  return true;
}

// The list of the player at place kPlace put in the order the search tries
// it, as far as needed before the first card: false when the rest waits for
// orderLeadsAfterFirst. A follower's cards stay as generated: where his
// first card (tried before the list is made, see firstFollowMove) fails,
// nearly every node tries them all (95-98%), and sorting them costs more
// time than the order saves in nodes.
template <int kPlace>
inline bool orderFirst(const PlayState& play, const LeadHistory& history, Move* list, int count,
                       const Card* hints, int hintCount) {
  if constexpr (kPlace > 0) return true;
  return count < 2 || orderLeadsFirst(play, history, list, count, hints, hintCount);
}

// The card the follow order puts first, found by its rules without listing
// and scoring every card.
template <int kPlace>
Move firstFollowMove(const PlayState& play);

// The moves of the player at place in the trick, sorted by the order's
// scores (no hints); returns the count.
int orderedMoves(const PlayState& play, const LeadHistory& history, int place, Move* list);

}  // namespace engine
