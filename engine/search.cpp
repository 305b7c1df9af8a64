// The engine's search: zero-window questions answered trick by trick, with
// the transposition table and the cut-offs at every trick start.
#include "engine/search.h"

#include <algorithm>
#include <cstring>
#ifdef __BMI2__
#include <immintrin.h>
#endif

#include "engine/cutoffs.h"
#include "engine/last_tricks.h"

namespace engine {

namespace {

// Trick starts with fewer tricks left stay out of the table: searching them
// costs less than a probe and a store.
constexpr int kFewestTricksInTable = 3;
// With fewer tricks left a probe gathers no hints: the order's rules pick
// the first lead as well as the table's near misses do, and the probe is
// cheaper without them.
constexpr int kFewestTricksForHints = 5;

// A card of suit m.suit below the returned rank gets the result of m, just
// tried (m lay below every rank that decided it), so it is not tried.
inline int sameAsTriedAfter(Move m, const DecidingRanks& child, int sameAsTried) {
  const int lowestDecided = __builtin_ctz(child.suit[int(m.suit)] | 0x2000u);  // 13: none
  // (A select, not a branch.)
  return m.rank < lowestDecided ? std::max(sameAsTried, lowestDecided) : sameAsTried;
}

// Every card was tried, one per run of touching cards. A run reaching from
// the cards that decided down among the small ones holds only while the
// cards down to its lowest keep their owners. One pass in any order does it:
// the runs of a suit do not overlap, so the run whose lowest card becomes the
// suit's lowest deciding one cannot reach across another's.
inline void extendOverRuns(const Move* list, int count, DecidingRanks* all) {
  std::uint64_t word = all->word();
  for (int i = 0; i < count; i++) {
    const Move& m = list[i];
    const int shift = 16 * m.suit;
    // (Nothing decided: above every rank.)
    const int lowestDecided = __builtin_ctz(unsigned(word >> shift & 0xFFFF) | 0x10000u);
    const bool reaches = (m.low < lowestDecided) & (m.rank >= lowestDecided);
    word |= std::uint64_t(reaches) << (shift + m.low);
  }
  all->setWord(word);
}

}  // namespace

void Searcher::keepTableFor(const int cards[52], int strain) {
  bool sameDeal = true;
  for (int i = 0; i < 52 && sameDeal; i++) {
    const int v = cards[i];
    if (v >= 1 && v <= 8 && dealOwner_[i] != 0 && dealOwner_[i] != 1 + ((v - 1) & 3))
      sameDeal = false;
  }
  if (!sameDeal) {
    table.clear();
    leadHistory.clear();
    std::memset(dealOwner_, 0, sizeof dealOwner_);
  } else if (strain >= 0 && strain != tableStrain_) {
    table.clear();
  }
  if (strain >= 0) tableStrain_ = strain;
  for (int i = 0; i < 52; i++)
    if (cards[i] >= 1 && cards[i] <= 8) dealOwner_[i] = std::int8_t(1 + ((cards[i] - 1) & 3));
}

int Searcher::setPosition(const int cards[52], int strain, int mover) {
  depth_ = 0;
  stopped = false;
  return play.set(cards, strain, mover);
}

bool Searcher::checkStop() {
  if (stopFlag && stopFlag->load(std::memory_order_relaxed)) stopped = true;
  return stopped;
}

// The table: bounds stored for this position or one that differs only in
// cards that did not matter. hit receives the hints even when nothing
// decides.
__attribute__((always_inline)) inline bool Searcher::probeTable(int target, int left, TableKey* key,
                                                                TableHit* hit,
                                                                DecidingRanks* ranks) {
  hit->hintCount = 0;
  if (left < kFewestTricksInTable) return false;
  play.tableKey(key);
  if (!table.probe(*key, target, hit, left >= kFewestTricksForHints)) return false;
  // The entry's set has these suit lengths: it keeps no more cards than are in play.
  std::uint64_t word = 0;
  for (int s = 0; s < 4; s++) {
    const int n = hit->topCards[s];
#ifdef __BMI2__
    // The n-th highest card is the one with countOf - n cards below it (none
    // when n is 0: the deposited bit lies above the holding).
    const unsigned inPlay = play.inPlay[s];
    const unsigned lowest = _pdep_u32(1u << (countOf(Holding(inPlay)) - n), inPlay);
#else
    const unsigned lowest = unsigned(n > 0) << nthHighestRank(play.inPlay[s], n > 0 ? n : 1);
#endif
    word |= std::uint64_t(lowest) << (16 * s);
  }
  ranks->setWord(word);
  return true;
}

// The cards of a suit below its last change of owner lie in one hand, which
// the suit lengths already tell: at a trick start they are dropped from the
// ranks, so that the entry and the tricks before this one keep fewer cards.
inline void dropOneHandTails(const PlayState& play, DecidingRanks* ranks) {
  for (int s = 0; s < 4; s++) {
    if (!ranks->suit[s]) continue;
    const Holding inPlay = play.inPlay[s];
    const Holding lowestCard = Holding(inPlay & -inPlay);
    Holding others = inPlay;  // the cards not held by the lowest card's hand
    for (int p = 0; p < 4; p++)
      if (play.hand[p][s] & lowestCard) others = Holding(inPlay & ~play.hand[p][s]);
    if (!others) {
      ranks->suit[s] = 0;
      continue;
    }
    const int change = __builtin_ctz(others);
    if (__builtin_ctz(ranks->suit[s]) < change)
      ranks->suit[s] = Holding((ranks->suit[s] & ~((1u << change) - 1)) | 1u << change);
  }
}

// The result of a trick start for the table, with the cards that decided
// it and the lead that cut (cut null: none did).
inline void Searcher::storeResult(const TableKey& key, const TableHit& hit, DecidingRanks* ranks,
                                  int target, int value, const Move* cut, int left) {
  dropOneHandTails(play, ranks);
  std::uint8_t topCards[4];
  for (int s = 0; s < 4; s++) {
    topCards[s] =
        ranks->suit[s]
            ? std::uint8_t(countOf(Holding(play.inPlay[s] >> __builtin_ctz(ranks->suit[s]))))
            : 0;
  }
  int storedSuit = -1, fromTop = 0;
  if (cut) {
    storedSuit = cut->suit;
    fromTop = countOf(Holding(play.inPlay[storedSuit] >> (cut->rank + 1)));
  }
  table.store(key, hit, topCards, value >= target, value, storedSuit, fromTop, left);
}

template <int kPlace>
int Searcher::search(int target, DecidingRanks* ranks) {
  nodes++;
  const int player = play.playerAt(kPlace);
  Card hints[TableHit::kHints];
  int hintCount = 0;
  TableKey key;
  TableHit hit;
  // Tricks still to play; only a trick start needs them.
  const int left = kPlace == 0 ? play.tricksLeft() : 0;

  if constexpr (kPlace == 0) {
    ranks->clear();
    // Bounds: the target is already reached, or out of reach.
    if (target <= 0) return 0;
    if (target > left) return left;
    if ((nodes & 1023) == 0) checkStop();
    if (stopped) return 0;
    if (left <= lastTricksSolved) return lastTricks(play, target, ranks);
    const Question q = questionOf(play, target);
    // The cheap cut-offs, the table, and the cut-offs worth a probe's miss.
    if (const int bound = cutOff<CutoffStage::kBeforeTable>(play, q, ranks); bound != kNoBound) {
      dropOneHandTails(play, ranks);
      return bound;
    }
    if (probeTable(target, left, &key, &hit, ranks)) return hit.bound;
    hintCount = leadHints(play, hit, hints);
    if (const int bound = cutOff<CutoffStage::kAfterTable>(play, q, ranks); bound != kNoBound) {
      // Kept in the table: the next probe of such a position costs less
      // than these cut-offs.
      if (left >= kFewestTricksInTable)
        storeResult(key, hit, ranks, target, bound, nullptr, left);
      else
        dropOneHandTails(play, ranks);
      return bound;
    }
    // Only a trick that is searched needs its cards in play noted.
    play.noteTrickStart();
  }

  if constexpr (kPlace == 1) {
    // Second hand: is either side sure of what it needs from this trick?
    if (const int bound = cutOff<CutoffStage::kSecondHand>(play, questionOf(play, target), ranks);
        bound != kNoBound)
      return bound;
  }

  // The cards, best first, until one reaches the side to move's goal.
  const bool northSouthToMove = isNorthSouth(player);
  DecidingRanks all, child;
  all.clear();
  // North-South's best so far: the most of the upper bounds (North-South
  // to move) or the least of the lower bounds.
  int value = northSouthToMove ? -1 : 99;
  int cutIndex = -1;
  // Per suit: a card below this rank gets the result of one already tried,
  // so it is not tried.
  int sameAsTried[4] = {-1, -1, -1, -1};
  // A follower's first card is found without listing and ordering every
  // card: where one card decides, it is nearly always that one.
  Move tried{-1, -1, -1, 0};
  if constexpr (kPlace > 0) {
    tried = firstFollowMove<kPlace>(play);
    const int v = tryMove<kPlace>(tried, target, &child);
    if ((v >= target) == northSouthToMove) {
      *ranks = child;
      return v;
    }
    value = v;
    all.add(child);
    sameAsTried[int(tried.suit)] = sameAsTriedAfter(tried, child, sameAsTried[int(tried.suit)]);
  }

  Move* list = moves_[depth_];
  const int count = generateMoves<kPlace>(play, list, tried.suit);
  bool ordered = orderFirst<kPlace>(play, leadHistory, list, count, hints, hintCount);
  for (int i = 0; i < count; i++) {
    if (kPlace == 0 && i == 1 && !ordered) {
      orderLeadsAfterFirst(play, leadHistory, list, count, hints, hintCount);
      ordered = true;
    }
    const Move m = list[i];
    if (m.rank < sameAsTried[int(m.suit)]) continue;
    if (kPlace > 0 && m.suit == tried.suit && m.rank == tried.rank) continue;
    const int v = tryMove<kPlace>(m, target, &child);
    if ((v >= target) == northSouthToMove) {
      value = v;
      *ranks = child;
      cutIndex = i;
      if constexpr (kPlace == 0) {
        if (i > 0) leadHistory.recordCut(play, m);
      }
      break;
    }
    value = northSouthToMove ? std::max(value, v) : std::min(value, v);
    all.add(child);
    sameAsTried[int(m.suit)] = sameAsTriedAfter(m, child, sameAsTried[int(m.suit)]);
  }
  if (cutIndex < 0) {
    extendOverRuns(list, count, &all);
    *ranks = all;
  }

  if constexpr (kPlace == 0) {
    if (!stopped && left >= kFewestTricksInTable)
      storeResult(key, hit, ranks, target, value, cutIndex >= 0 ? &list[cutIndex] : nullptr, left);
    else
      dropOneHandTails(play, ranks);
  }
  return value;
}

// Inlined into the search, where its two calls at the last hand would keep it
// apart: one call less for every card tried.
template <int kPlace>
__attribute__((always_inline)) inline int Searcher::tryMove(Move m, int target,
                                                            DecidingRanks* child) {
  const Card card{m.suit, m.rank};
  const PlayState::Undo undo = play.makeMove<kPlace>(card);
  depth_++;
  int v;
  if constexpr (kPlace < 3) {
    v = search<kPlace + 1>(target, child);
  } else {
    const PlayState::Trick& t = play.trick();
    const Card win = t.card[t.winnerPlace];
    const int won = isNorthSouth(play.startNextTrick()) ? 1 : 0;
    const int stillNeeded = target - won;
    // The tricks after this one settled by the bounds alone, whoever leads.
    const bool sideOnly = stillNeeded <= 0 || stillNeeded > play.tricksLeft();
    v = search<0>(stillNeeded, child) + won;
    play.backToLastTrick();
    // The winning card decided the trick by rank when another card of its
    // suit was in it; when only the side that wins counts, when an opponent's
    // was.
    const int w = t.winnerPlace;
    const int against = (t.card[w ^ 1].suit == win.suit) + (t.card[w ^ 3].suit == win.suit) +
                        ((t.card[w ^ 2].suit == win.suit) & !sideOnly);
    child->add(win.suit, Holding(unsigned(against > 0) << win.rank));
  }
  depth_--;
  play.undoMove<kPlace>(card, undo);
  return v;
}

int Searcher::searchAt(int place, int target, DecidingRanks* ranks) {
  switch (place) {
    case 0:
      return search<0>(target, ranks);
    case 1:
      return search<1>(target, ranks);
    case 2:
      return search<2>(target, ranks);
    default:
      return search<3>(target, ranks);
  }
}

int Searcher::tryMoveAt(int place, Move m, int target, DecidingRanks* child) {
  switch (place) {
    case 0:
      return tryMove<0>(m, target, child);
    case 1:
      return tryMove<1>(m, target, child);
    case 2:
      return tryMove<2>(m, target, child);
    default:
      return tryMove<3>(m, target, child);
  }
}

template int Searcher::search<0>(int, DecidingRanks*);
template int Searcher::search<1>(int, DecidingRanks*);
template int Searcher::search<2>(int, DecidingRanks*);
template int Searcher::search<3>(int, DecidingRanks*);

}  // namespace engine
