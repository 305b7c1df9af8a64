// Cut-offs at a trick start: the tricks the side on lead can cash at once,
// and the tricks the opponents are sure to take.
#include <algorithm>

#include "engine/search.h"

namespace engine {

namespace {

// The tricks player can cash in suit s with his cards from the top down,
// the opponents following or, without trumps, discarding; winners receives
// the cards that do it.
int cashable(const Solver::Impl& p, int player, int s, Holding* winners, bool trumpsDrawn = false) {
  const int partner = player ^ 2, left = player ^ 1, right = player ^ 3;
  const Holding mine = p.hand[player][s];
  const Holding top = aboveOthers(mine, p.inPlay[s]);
  *winners = top;
  const int topCount = countOf(top);
  if (topCount == 0) return 0;
  const bool suitContract = p.trump != kNotrump && !trumpsDrawn;
  int cashed = topCount;
  if (suitContract && s != p.trump)
    for (int o : {left, right})
      if (p.hand[o][p.trump] && countOf(p.hand[o][s]) < cashed) cashed = countOf(p.hand[o][s]);
  if (cashed < topCount) return cashed;
  // When nobody else can follow any more, the small cards win too.
  const bool safeFromRuffs =
      !suitContract || s == p.trump || (!p.hand[left][p.trump] && !p.hand[right][p.trump]);
  if (safeFromRuffs && countOf(p.hand[partner][s]) <= topCount &&
      countOf(p.hand[left][s]) <= topCount && countOf(p.hand[right][s]) <= topCount)
    return countOf(mine);
  return cashed;
}

// Tricks to cash in one holding, and the winners that take them.
struct Cash {
  int tricks;
  Holding winners;
  int suit;
};

// Adds to ranks the winners of the richest cashes until they make needed
// tricks with the counted ones, of the last only the top cards still needed:
// the fewer cards decide, the more positions share the result.
void keepRichest(Cash* cash, int n, int counted, int needed, DecidingRanks* ranks) {
  while (counted < needed) {
    int pick = -1;
    for (int i = 0; i < n; i++)
      if (cash[i].tricks > 0 && (pick < 0 || cash[i].tricks > cash[pick].tricks)) pick = i;
    if (pick < 0) return;
    ranks->suit[cash[pick].suit] |= topCards(cash[pick].winners, needed - counted);
    counted += cash[pick].tricks;
    cash[pick].tricks = 0;
  }
}

}  // namespace

int Solver::Impl::quickTricks(int leader, int needed, DecidingRanks* ranks) const {
  const int partner = leader ^ 2;
  // The side cashes at most its cards of the suits it heads: often too few
  // to be worth counting.
  int most = 0;
  for (int s = 0; s < 4; s++) {
    // (Without a branch; a suit out of play adds nothing.)
    const int top = int(owners[s] >> 24 & 3);
    most += countOf(hand[top][s]) & -int(((top ^ leader) & 1) == 0);
  }
  if (most < needed) return most;
  const bool suitContract = trump != kNotrump;
  // A partner holding nothing but trumps must ruff our winners and would take
  // the lead away: then only trumps are counted.
  bool partnerOnlyTrumps = false;
  if (suitContract) {
    int others = 0;
    for (int s = 0; s < 4; s++)
      if (s != trump) others += countOf(hand[partner][s]);
    partnerOnlyTrumps = others == 0 && hand[partner][trump] != 0;
  }
  int own[4] = {0, 0, 0, 0}, partners[4] = {0, 0, 0, 0};
  Holding ownWinners[4] = {0, 0, 0, 0}, partnerWinners[4] = {0, 0, 0, 0};
  int ownTotal = 0;
  for (int s = 0; s < 4; s++) {
    if (hand[leader][s] && !(partnerOnlyTrumps && s != trump)) {
      own[s] = cashable(*this, leader, s, &ownWinners[s]);
      ownTotal += own[s];
    }
    if (hand[partner][s]) partners[s] = cashable(*this, partner, s, &partnerWinners[s]);
  }
  const int tricks = countOf(hand[leader][0]) + countOf(hand[leader][1]) +
                     countOf(hand[leader][2]) + countOf(hand[leader][3]);
  // With the top trumps the leader draws the opponents' trumps first, and
  // then cashes his winners as without trumps.
  if (suitContract && !partnerOnlyTrumps && ownTotal < needed && ownTotal < tricks) {
    const int draws = std::max(countOf(hand[leader ^ 1][trump]), countOf(hand[leader ^ 3][trump]));
    if (draws > 0 && countOf(ownWinners[trump]) >= draws) {
      Cash cash[4];
      int total = 0;
      for (int s = 0; s < 4; s++) {
        cash[s] = Cash{own[s], ownWinners[s], s};
        if (s != trump && hand[leader][s])
          cash[s].tricks = cashable(*this, leader, s, &cash[s].winners, true);
        total += cash[s].tricks;
      }
      if (total >= needed) {
        ranks->suit[trump] |= topCards(ownWinners[trump], draws);
        keepRichest(cash, 4, 0, needed, ranks);
        return total < tricks ? total : tricks;
      }
    }
  }
  if (ownTotal >= needed || ownTotal >= tricks) {
    Cash cash[4];
    for (int s = 0; s < 4; s++) cash[s] = Cash{own[s], ownWinners[s], s};
    keepRichest(cash, 4, 0, needed, ranks);
    return ownTotal < tricks ? ownTotal : tricks;
  }
  // Or cash the leader's winners where partner follows, cross to partner
  // with a small card under his top card, and cash partner's winners.
  int best = ownTotal, bestCross = -1;
  for (int cross = 0; cross < 4; cross++) {
    if (!hand[leader][cross] || !partners[cross]) continue;
    // The second hand must follow or be out of trumps, or he ruffs the crossing.
    if (suitContract && cross != trump && !hand[leader ^ 1][cross] && hand[leader ^ 1][trump])
      continue;
    int total = 0;
    for (int s = 0; s < 4; s++) {
      if (own[s] && countOf(hand[partner][s]) >= own[s]) total += own[s];
      total += partners[s];
    }
    if (total > best) {
      best = total;
      bestCross = cross;
    }
  }
  if (bestCross < 0) {
    for (int s = 0; s < 4; s++) ranks->suit[s] |= ownWinners[s];
    return ownTotal;
  }
  // The crossing trick needs partner's top card of its suit; the other
  // tricks come from the richest of the cashes counted.
  Cash cash[8];
  int n = 0;
  for (int s = 0; s < 4; s++) {
    if (own[s] && countOf(hand[partner][s]) >= own[s]) cash[n++] = Cash{own[s], ownWinners[s], s};
    Holding winners = partnerWinners[s];
    int tricksHere = partners[s];
    if (s == bestCross) {
      const Holding entry = Holding(1u << highestRank(winners));
      ranks->suit[s] |= entry;
      winners &= Holding(~entry);
      tricksHere--;
    }
    cash[n++] = Cash{tricksHere, winners, s};
  }
  keepRichest(cash, n, 1, needed, ranks);
  return best < tricks ? best : tricks;
}

// The trumps of player's side from the top down each take a trick, but two
// of them in two hands may fall together: they count in both hands when one
// hand has other trumps to play under the other's, else in the hand with
// more. Only the run down to the last trump counted decides.
int Solver::Impl::topTrumpTricks(int player, int needed, DecidingRanks* ranks) const {
  const Holding side = hand[player][trump] | hand[player ^ 2][trump];
  const Holding run = aboveOthers(side, inPlay[trump]);
  if (!run) return 0;
  const Holding mine = run & hand[player][trump], partners = run & hand[player ^ 2][trump];
  // The top ones of both hands each take a trick when one hand has other
  // trumps to play under each of the other's: they never fall together.
  const Holding top = topCards(run, needed);
  const int ownTop = countOf(Holding(top & mine)), partnerTop = countOf(Holding(top & partners));
  if (countOf(hand[player][trump]) - ownTop >= partnerTop ||
      countOf(hand[player ^ 2][trump]) - partnerTop >= ownTop) {
    ranks->suit[trump] |= top;
    return ownTop + partnerTop;
  }
  const Holding more = countOf(mine) >= countOf(partners) ? mine : partners;
  const Holding counted = topCards(more, needed);
  ranks->suit[trump] |= Holding(run & ~((1u << __builtin_ctz(counted)) - 1));
  return countOf(more);
}

int Solver::Impl::opponentsSureTricks(int leader, int needed, DecidingRanks* ranks) const {
  const int partner = leader ^ 2;
  const bool suitContract = trump != kNotrump;
  const bool trumpsInPlay = suitContract && inPlay[trump];
  if (trumpsInPlay) {
    const int sure = topTrumpTricks(leader ^ 1, needed, ranks);
    if (sure) return sure;
  }
  // A side that takes every trick leads every trick, one card of its two a
  // trick, and never a suit where an opponent holds the top card (he keeps
  // it until it wins, and without trumps the side cannot ruff it). Holding
  // more cards of such suits than tricks are left, it must lead one.
  if (needed == 1 && (!suitContract || !(hand[leader][trump] | hand[partner][trump]))) {
    int cards = 0;
    Holding tops[4] = {0, 0, 0, 0};
    for (int s = 0; s < 4; s++) {
      const Holding side = hand[leader][s] | hand[partner][s];
      if (!side || side >> highestRank(inPlay[s]) & 1) continue;
      cards += countOf(side);
      tops[s] = Holding(1u << highestRank(inPlay[s]));
    }
    if (cards > tricksLeft()) {
      for (int s = 0; s < 4; s++) ranks->suit[s] |= tops[s];
      return 1;
    }
  }
  // Whatever the leader leads, an opponent wins it with the suit's top card
  // and partner cannot ruff.
  for (int s = 0; s < 4; s++) {
    if (!hand[leader][s]) continue;
    const int top = highestRank(inPlay[s]);
    if ((hand[leader][s] | hand[partner][s]) >> top & 1) return 0;
    if (suitContract && s != trump && !hand[partner][s] && hand[partner][trump]) return 0;
  }
  // Without trumps in play, when they need more, the winner's leads may
  // take them, as after a card led (which card the leader leads of the
  // suit does not matter then: nobody can ruff).
  if (needed > 1 && trumpsInPlay) return 1;
  DecidingRanks used;
  used.clear();
  for (int s = 0; s < 4; s++) {
    if (!hand[leader][s]) continue;
    const int top = highestRank(inPlay[s]);
    DecidingRanks r;
    r.clear();
    r.suit[s] = Holding(1u << top);
    const int winner = hand[leader ^ 1][s] >> top & 1 ? leader ^ 1 : leader ^ 3;
    if (needed > 1 && !opponentsTakeMore(leader, s, winner, needed - 1, &r)) return 1;
    used.add(r);
  }
  ranks->add(used);
  return needed;
}

}  // namespace engine
