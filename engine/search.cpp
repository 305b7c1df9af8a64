// The engine's search: zero-window questions answered trick by trick, with
// the transposition table and the quick-trick cut-offs at every trick start.
#include "engine/search.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Does card a beat card b, the one winning the trick so far?
inline bool beats(Card a, Card b, int trump) {
  // (Without a branch: which case holds is hard to predict.)
  return ((a.suit == b.suit) & (a.rank > b.rank)) | ((a.suit != b.suit) & (a.suit == trump));
}

// Trick starts with fewer tricks left stay out of the table: searching them
// costs less than a probe and a store.
constexpr int kFewestTricksInTable = 3;
// With fewer tricks left a probe gathers no hints: the order's rules pick
// the first lead as well as the table's near misses do, and the probe is
// cheaper without them.
constexpr int kFewestTricksForHints = 5;
// With fewer tricks left the quick tricks are not counted: the search finds
// them as cheaply, and its result rests on fewer cards, so that the entries
// above it cover more positions (1.1-1.2% fewer nodes).
constexpr int kFewestTricksForQuickTricks = 4;

}  // namespace

void Solver::Impl::keepTableFor(const int cards[52]) {
  bool sameDeal = true;
  for (int i = 0; i < 52 && sameDeal; i++) {
    const int v = cards[i];
    if (v >= 1 && v <= 8 && dealOwner[i] != 0 && dealOwner[i] != 1 + ((v - 1) & 3))
      sameDeal = false;
  }
  if (!sameDeal) {
    table.clear();
    std::memset(leadHistory, 0, sizeof leadHistory);
    std::memset(dealOwner, 0, sizeof dealOwner);
  }
  for (int i = 0; i < 52; i++)
    if (cards[i] >= 1 && cards[i] <= 8) dealOwner[i] = std::int8_t(1 + ((cards[i] - 1) & 3));
}

void Solver::Impl::setPosition(const int cards[52], int strain, int mover, int* placeOfMover) {
  for (auto& player : hand)
    for (auto& holding : player) holding = 0;
  for (auto& s : inPlay) s = 0;
  trump = strain;
  trickIndex = 0;
  depth = 0;
  stopped = false;
  Trick& t = tricks[0];
  Card tableCard[4];
  bool onTable[4] = {false, false, false, false};
  int tableCount = 0;
  for (int i = 0; i < 52; i++) {
    const int v = cards[i];
    const int suit = i / 13, rank = 12 - i % 13;
    if (v >= 1 && v <= 4) {
      hand[v - 1][suit] |= Holding(1u << rank);
      inPlay[suit] |= Holding(1u << rank);
    } else if (v >= 5 && v <= 8) {
      tableCard[v - 5] = Card{std::int8_t(suit), std::int8_t(rank)};
      onTable[v - 5] = true;
      tableCount++;
    }
  }
  for (int s = 0; s < 4; s++) {
    owners[s] = 0;
    for (int p = 1; p < 4; p++)
      for (Holding h = hand[p][s]; h; h &= Holding(h - 1))
        owners[s] |= std::uint32_t(p) << ownerShift(inPlay[s], __builtin_ctz(h));
  }
  lengths = 0;
  for (int p = 0; p < 4; p++)
    for (int s = 0; s < 4; s++) lengths |= std::uint64_t(countOf(hand[p][s])) << (4 * (4 * p + s));
  t.leader = (mover + 4 - tableCount) & 3;
  tricksAtStart = 0;
  for (int s = 0; s < 4; s++) tricksAtStart += countOf(hand[t.leader][s]);
  if (tableCount > 0) tricksAtStart++;  // the leader's card is on the table
  for (int s = 0; s < 4; s++) t.startInPlay[s] = inPlay[s];
  t.winnerPlace = 0;
  for (int place = 0; place < tableCount; place++) {
    const int player = (t.leader + place) & 3;
    if (!onTable[player]) continue;  // the request check rules this out
    t.card[place] = tableCard[player];
    t.startInPlay[int(tableCard[player].suit)] |= Holding(1u << tableCard[player].rank);
    if (place > 0 && beats(t.card[place], t.card[t.winnerPlace], trump)) t.winnerPlace = place;
  }
  *placeOfMover = tableCount;
}

bool Solver::Impl::checkStop() {
  if (stopFlag && stopFlag->load(std::memory_order_relaxed)) stopped = true;
  return stopped;
}

void Solver::Impl::tableKey(TableKey* key) const {
  key->lengths = lengths;
  key->leader = std::uint8_t(tricks[trickIndex].leader);
  // Once the trumps are gone the play is notrump play: such positions share
  // their entries with notrump.
  key->trump = std::uint8_t(trump != kNotrump && inPlay[trump] ? trump : kNotrump);
  for (int s = 0; s < 4; s++) key->owners[s] = owners[s];
}

int Solver::Impl::lastTrick(DecidingRanks* ranks) {
  const Trick& t = tricks[trickIndex];
  Card card[4];
  for (int place = 0; place < 4; place++) {
    const int player = (t.leader + place) & 3;
    for (int s = 0; s < 4; s++)
      if (hand[player][s])
        card[place] = Card{std::int8_t(s), std::int8_t(highestRank(hand[player][s]))};
  }
  int winner = 0, sameSuit = 0;
  for (int place = 1; place < 4; place++)
    if (beats(card[place], card[winner], trump)) winner = place;
  for (int place = 0; place < 4; place++) sameSuit += card[place].suit == card[winner].suit;
  if (sameSuit > 1) ranks->suit[int(card[winner].suit)] |= Holding(1u << card[winner].rank);
  return isNorthSouth((t.leader + winner) & 3) ? 1 : 0;
}

template <int kPlace>
int Solver::Impl::search(int target, DecidingRanks* ranks) {
  nodes++;
  Trick& t = tricks[trickIndex];
  const int player = (t.leader + kPlace) & 3;
  Card hints[TableHit::kHints];
  int hintCount = 0;
  TableKey key;
  TableHit hit;
  // Tricks still to play; only a trick start needs them.
  const int left = kPlace == 0 ? tricksLeft() : 0;

  if constexpr (kPlace == 0) {
    ranks->clear();
    // Bounds: the target is already reached, or out of reach.
    if (target <= 0) return 0;
    if (target > left) return left;
    if ((nodes & 1023) == 0) checkStop();
    if (stopped) return 0;
    if (left == 1) return lastTrick(ranks);
    for (int s = 0; s < 4; s++) t.startInPlay[s] = inPlay[s];

    // The tricks the side on lead needs to decide the question its way, and
    // those its opponents need; the bound each way when a cut-off decides.
    const int needed = isNorthSouth(player) ? target : left - target + 1;
    const int opponentsNeed = left + 1 - needed;
    const int sideWins = isNorthSouth(player) ? target : target - 1;
    const int opponentsWin = isNorthSouth(player) ? target - 1 : target;
    // The cheap cut-offs come before the table: they decide by fewer cards
    // than most entries (the entries above them then cover more positions),
    // and they spare the probe. The side on lead's top trumps: each takes a
    // trick some time.
    DecidingRanks quick;
    quick.clear();
    if (trump != kNotrump && topTrumpTricks(player, needed, &quick) >= needed) {
      *ranks = quick;
      return sideWins;
    }
    // Sure tricks of the opponents.
    quick.clear();
    if (opponentsSureTricks(player, opponentsNeed, &quick) >= opponentsNeed) {
      *ranks = quick;
      return opponentsWin;
    }

    // The table: bounds stored for this position or one that differs only in
    // cards that did not matter.
    const bool useTable = left >= kFewestTricksInTable;
    hit.hintCount = 0;
    if (useTable) tableKey(&key);
    if (useTable && table.probe(key, target, &hit, left >= kFewestTricksForHints)) {
      // The entry's set has these suit lengths: it keeps no more cards than are in play.
      for (int s = 0; s < 4; s++) {
        const int n = hit.topCards[s];
        ranks->suit[s] = Holding(unsigned(n > 0) << nthHighestRank(inPlay[s], n > 0 ? n : 1));
      }
      return hit.bound;
    }
    for (int i = 0; i < hit.hintCount; i++) {
      const int suit = (hit.hint[i] - 1) >> 4, fromTop = (hit.hint[i] - 1) & 15;
      if (fromTop >= countOf(inPlay[suit])) continue;
      int rank = nthHighestRank(inPlay[suit], fromTop + 1);
      // The move list names a run of touching cards by its top card.
      const Holding mine = hand[player][suit];
      if (mine >> rank & 1) rank = runTopOver(mine, inPlay[suit] & ~unsigned(mine), rank);
      hints[hintCount++] = Card{std::int8_t(suit), std::int8_t(rank)};
    }
    // Quick tricks: can the side on lead cash enough at once?
    quick.clear();
    if (left >= kFewestTricksForQuickTricks && quickTricks(player, needed, &quick) >= needed) {
      *ranks = quick;
      return sideWins;
    }
  }

  if constexpr (kPlace == 1) {
    // The side on lead succeeds at once when it needs only this trick and is
    // sure of it. It fails at once when the second or the fourth hand is
    // sure to win this trick and, as its opponents need more, sure of the
    // tricks after it.
    const int left = tricksLeft();
    const bool leaderNorthSouth = isNorthSouth(t.leader);
    const int needed = leaderNorthSouth ? target : left - target + 1;
    if (needed == 1 && sideWinsTheTrick(ranks)) return leaderNorthSouth ? target : target - 1;
    const int opponentsNeed = left + 1 - needed;
    DecidingRanks sure;
    int winner = -1;
    if (opponentsWinTheTrick(&sure, &winner) &&
        (opponentsNeed == 1 ||
         opponentsTakeMore(t.leader, t.card[0].suit, winner, opponentsNeed - 1, &sure))) {
      *ranks = sure;
      return leaderNorthSouth ? target - 1 : target;
    }
  }

  const bool northSouthToMove = isNorthSouth(player);
  DecidingRanks all, child;
  all.clear();
  // North-South's best so far: the most of the upper bounds (North-South
  // to move) or the least of the lower bounds.
  int value = northSouthToMove ? -1 : 99;
  int cutIndex = -1;
  // Per suit: a card below this rank gets the result of one already tried
  // (that card lay below every rank that decided its result), so it is not
  // tried.
  int sameAsTried[4] = {-1, -1, -1, -1};
  // A follower's first card is found without listing and ordering every
  // card: where one card decides, it is nearly always that one.
  Move tried{-1, -1, -1, 0};
  if constexpr (kPlace > 0) {
    tried = firstFollowMove<kPlace>();
    const int v = tryMove<kPlace>(tried, target, &child);
    if ((v >= target) == northSouthToMove) {
      *ranks = child;
      return v;
    }
    value = v;
    all.add(child);
    const Holding decided = child.suit[int(tried.suit)];
    const int lowestDecided = __builtin_ctz(decided | 0x2000u);  // 13: none
    if (tried.rank < lowestDecided) sameAsTried[int(tried.suit)] = lowestDecided;
  }

  Move* list = moves[depth];
  const int count = generateMoves<kPlace>(list);
  // A follower's other cards are tried as generated, suit by suit and each
  // suit from its lowest card up: where his first card fails, nearly every
  // node tries them all (95-98%), and sorting them costs more time than the
  // order saves in nodes. The table's best lead goes first whatever the rest
  // scores, and usually decides: the others are scored only when it does
  // not.
  bool ordered = count < 2 || kPlace > 0;
  if (kPlace == 0 && hintCount > 0 && !ordered) {
    for (int i = 0; i < count; i++) {
      if (list[i].suit != hints[0].suit || list[i].rank != hints[0].rank) continue;
      const Move best = list[i];
      for (int j = i; j > 0; j--) list[j] = list[j - 1];
      list[0] = best;
      break;
    }
    ordered = list[0].suit != hints[0].suit || list[0].rank != hints[0].rank;
    if (ordered) orderMoves<kPlace>(list, count, hints, hintCount);
  } else if (!ordered) {
    orderMoves<kPlace>(list, count, hints, hintCount);
    ordered = true;
  }
  for (int i = 0; i < count; i++) {
    if (i == 1 && !ordered) {
      const Move first = list[0];
      orderMoves<kPlace>(list, count, hints, hintCount);
      ordered = true;
      // The card tried first stays first, whatever it scores: a card
      // sorted in front of it would never be tried.
      int j = 0;
      while (list[j].suit != first.suit || list[j].rank != first.rank) j++;
      for (; j > 0; j--) list[j] = list[j - 1];
      list[0] = first;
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
        if (i > 0)
          leadHistory[player][int(m.suit)][countOf(Holding(inPlay[int(m.suit)] >> m.rank))] +=
              std::uint64_t(1) << (3 * left / 2);
      }
      break;
    }
    value = northSouthToMove ? std::max(value, v) : std::min(value, v);
    all.add(child);
    const Holding decided = child.suit[int(m.suit)];
    const int lowestDecided = __builtin_ctz(decided | 0x2000u);  // 13: none
    // (A select, not a branch.)
    int& same = sameAsTried[int(m.suit)];
    same = m.rank < lowestDecided ? std::max(same, lowestDecided) : same;
  }
  if (cutIndex < 0) {
    // Every card was tried, one per run of touching cards. A run reaching
    // from the cards that decided down among the small ones holds only while
    // the cards down to its lowest keep their owners.
    for (bool grown = true; grown;) {
      grown = false;
      for (int i = 0; i < count; i++) {
        const Move& m = list[i];
        // (Nothing decided: above every rank.)
        const int lowestDecided = __builtin_ctz(all.suit[int(m.suit)] | 0x10000u);
        if ((m.low < lowestDecided) & (m.rank >= lowestDecided)) {
          all.suit[int(m.suit)] |= Holding(1u << m.low);
          grown = true;
        }
      }
    }
    *ranks = all;
  }

  if constexpr (kPlace == 0) {
    if (!stopped && left >= kFewestTricksInTable) {
      std::uint8_t topCards[4];
      for (int s = 0; s < 4; s++) {
        topCards[s] =
            ranks->suit[s]
                ? std::uint8_t(countOf(Holding(inPlay[s] >> __builtin_ctz(ranks->suit[s]))))
                : 0;
      }
      int storedSuit = -1, fromTop = 0;
      if (cutIndex >= 0) {
        storedSuit = list[cutIndex].suit;
        fromTop = countOf(Holding(inPlay[storedSuit] >> (list[cutIndex].rank + 1)));
      }
      table.store(key, hit, topCards, value >= target, value, storedSuit, fromTop, left);
    }
  }
  return value;
}

// Inlined into the search, where its two calls at the last hand would keep it
// apart: one call less for every card tried.
template <int kPlace>
__attribute__((always_inline)) inline int Solver::Impl::tryMove(Move m, int target,
                                                                DecidingRanks* child) {
  Trick& t = tricks[trickIndex];
  const int player = (t.leader + kPlace) & 3;
  const int previousWinner = t.winnerPlace;
  t.card[kPlace] = Card{m.suit, m.rank};
  if (kPlace == 0)
    t.winnerPlace = 0;
  else
    t.winnerPlace = beats(t.card[kPlace], t.card[t.winnerPlace], trump) ? kPlace : t.winnerPlace;
  const std::uint32_t suitOwners = owners[int(m.suit)];
  const std::uint64_t lengthsBefore = lengths;
  playCard(player, m.suit, m.rank);
  depth++;
  int v;
  if constexpr (kPlace < 3) {
    v = search<kPlace + 1>(target, child);
  } else {
    const Card win = t.card[t.winnerPlace];
    const int winner = (t.leader + t.winnerPlace) & 3;
    trickIndex++;
    tricks[trickIndex].leader = winner;
    tricks[trickIndex].winnerPlace = 0;
    const int won = isNorthSouth(winner) ? 1 : 0;
    v = search<0>(target - won, child) + won;
    trickIndex--;
    // The winning card decided the trick by rank when another card of its
    // suit was in it.
    const int ofItsSuit = (t.card[0].suit == win.suit) + (t.card[1].suit == win.suit) +
                          (t.card[2].suit == win.suit) + (t.card[3].suit == win.suit);
    child->suit[int(win.suit)] |= Holding(unsigned(ofItsSuit > 1) << win.rank);
  }
  depth--;
  unplayCard(player, m.suit, m.rank, suitOwners, lengthsBefore);
  t.winnerPlace = previousWinner;
  return v;
}

bool Solver::Impl::sideWinsTheTrick(DecidingRanks* ranks) const {
  const Trick& t = tricks[trickIndex];
  const int suit = t.card[0].suit;
  const int second = (t.leader + 1) & 3, third = t.leader ^ 2, fourth = (t.leader + 3) & 3;
  // Neither opponent can ruff (a void without trumps only discards)...
  if (trump != kNotrump && suit != trump &&
      ((!hand[second][suit] && hand[second][trump]) ||
       (!hand[fourth][suit] && hand[fourth][trump])))
    return false;
  // ... and the lead, or partner's highest card of the suit, beats all theirs.
  const Holding theirs = hand[second][suit] | hand[fourth][suit];
  const int ours = std::max(int(t.card[0].rank), highestRank(Holding(hand[third][suit] | 1)));
  if (theirs && highestRank(theirs) > ours) return false;
  ranks->clear();
  // (Against voids no rank decides: the suit lengths are the table's key.)
  if (theirs) ranks->suit[suit] = Holding(1u << ours);
  return true;
}

bool Solver::Impl::opponentsWinTheTrick(DecidingRanks* ranks, int* winner) const {
  const Trick& t = tricks[trickIndex];
  const int suit = t.card[0].suit;
  const int second = (t.leader + 1) & 3, third = t.leader ^ 2, fourth = (t.leader + 3) & 3;
  const Holding follows = hand[second][suit] | hand[fourth][suit];
  const bool thirdFollows = hand[third][suit] != 0;
  const bool thirdRuffs =
      trump != kNotrump && ((suit != trump) & !thirdFollows & (hand[third][trump] != 0));
  // Their highest card of the suit beats the lead and all third hand holds.
  // (Tested without branches; with no card, a holding's highest rank reads
  // as the two's, which beats nothing here.)
  const int top = highestRank(Holding(follows | 1));
  if (!thirdRuffs & (top > t.card[0].rank) & (top > highestRank(Holding(hand[third][suit] | 1)))) {
    ranks->clear();
    ranks->suit[suit] = Holding(1u << top);
    *winner = hand[second][suit] >> top & 1 ? second : fourth;
    return true;
  }
  // Or one of them ruffs while third hand has to follow.
  if (trump != kNotrump && suit != trump && thirdFollows) {
    for (int o : {second, fourth})
      if (!hand[o][suit] && hand[o][trump]) {
        ranks->clear();
        return true;
      }
  }
  return false;
}

bool Solver::Impl::opponentsTakeMore(int leader, int suit, int winner, int extra,
                                     DecidingRanks* ranks) const {
  if (winner < 0) return false;
  const int third = leader ^ 2;
  DecidingRanks r = *ranks;
  int got = 0;
  // Their top trumps each take a trick some time, counted in the hand that
  // holds more of them (this trick is won in another suit, and the hand has
  // other cards to play to it).
  if (trump != kNotrump && suit != trump && inPlay[trump]) {
    const Holding left = hand[leader ^ 1][trump], right = hand[leader ^ 3][trump];
    const Holding run = aboveOthers(Holding(left | right), inPlay[trump]);
    if (run) {
      const Holding more = countOf(Holding(run & left)) >= countOf(Holding(run & right))
                               ? Holding(run & left)
                               : Holding(run & right);
      const Holding counted = topCards(more, extra);
      got = countOf(counted);
      r.suit[trump] |= Holding(run & ~((1u << __builtin_ctz(counted)) - 1));
      if (got >= extra) {
        *ranks = r;
        return true;
      }
    }
  }
  // Or the winner leads top cards next: of other suits, and his others of
  // this suit, or a small card to partner's top card (of this suit too, the
  // card next below the winner's). Without trumps in play he keeps the lead
  // while he cashes; with trumps only one more is counted, where neither the
  // leader nor third hand (who plays a card of this suit now) can be out and
  // ruff.
  const int need = extra - got;
  const bool noTrumps = trump == kNotrump || !inPlay[trump];
  if (!noTrumps && need > 1) return false;
  const bool leaderTrumps = trump != kNotrump && hand[leader][trump];
  const bool thirdTrumps = trump != kNotrump && hand[third][trump];
  const int mate = winner ^ 2;
  int cashed = 0;
  // Player's top cards of suit s but the first `played` of them, as many as
  // still needed.
  auto cashTops = [&](int player, int s, int played) {
    const Holding above = aboveOthers(hand[player][s], inPlay[s]);
    const int tops = countOf(above) - played;
    if (tops <= 0) return;
    const int used = std::min(tops, need - cashed);
    r.suit[s] |= topCards(above, used + played);
    cashed += used;
  };
  for (int s = 0; s < 4 && cashed < need; s++) {
    if (!hand[winner][s] || (got > 0 && s == trump)) continue;
    const int now = s == suit ? 1 : 0;
    if (s != trump) {
      if (leaderTrumps && !hand[leader][s]) continue;
      if (thirdTrumps && countOf(hand[third][s]) <= now) continue;
    }
    cashTops(winner, s, now);
  }
  if (cashed < need) {
    for (int s = 0; s < 4; s++) {
      if (!hand[winner][s] || (got > 0 && s == trump)) continue;
      // In the suit led, partner's card next below the winner's, which he
      // keeps while he plays another to this trick.
      const int now = s == suit ? 1 : 0;
      if (countOf(hand[winner][s]) <= now || countOf(hand[mate][s]) <= now) continue;
      const int entry = highestRank(Holding(inPlay[s] & ~(now << highestRank(hand[winner][s]))));
      if (!(hand[mate][s] >> entry & 1)) continue;
      if (s != trump &&
          ((leaderTrumps && !hand[leader][s]) || (thirdTrumps && countOf(hand[third][s]) <= now)))
        continue;
      r.suit[s] |= Holding(1u << entry);
      cashed++;
      // Without trumps partner goes on with his top cards.
      for (int z = 0; z < 4 && cashed < need && noTrumps; z++) cashTops(mate, z, z == s ? 1 : 0);
      break;
    }
  }
  if (cashed < need) return false;
  *ranks = r;
  return true;
}

int Solver::Impl::searchAt(int place, int target, DecidingRanks* ranks) {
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

int Solver::Impl::tryMoveAt(int place, Move m, int target, DecidingRanks* child) {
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

template int Solver::Impl::search<0>(int, DecidingRanks*);
template int Solver::Impl::search<1>(int, DecidingRanks*);
template int Solver::Impl::search<2>(int, DecidingRanks*);
template int Solver::Impl::search<3>(int, DecidingRanks*);

}  // namespace engine
