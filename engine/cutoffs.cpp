// Cut-offs at a trick start: the tricks the side on lead can cash at once,
// and a trick the opponents are sure to take.
#include "engine/search.h"

namespace engine {

int Solver::Impl::quickTricks(int leader, int needed, DecidingRanks* ranks) const {
  const int partner = leader ^ 2, left = leader ^ 1, right = leader ^ 3;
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
  int total = 0;
  for (int s = 0; s < 4; s++) {
    const Holding mine = hand[leader][s];
    if (!mine) continue;
    if (partnerOnlyTrumps && s != trump) continue;
    // The leader's winners: his cards from the top of the suit down.
    Holding rest = inPlay[s], winners = 0;
    while (rest && (mine >> highestRank(rest) & 1)) {
      winners |= Holding(1u << highestRank(rest));
      rest &= Holding(~(1u << highestRank(rest)));
    }
    int cashed = countOf(winners);
    if (cashed == 0) continue;
    bool ruffable = false;
    if (suitContract && s != trump)
      for (int o : {left, right})
        if (hand[o][trump] && countOf(hand[o][s]) < cashed) {
          cashed = countOf(hand[o][s]);
          ruffable = true;
        }
    if (cashed == 0) continue;
    // When nobody else can follow any more, the leader's small cards win too.
    const int topCount = countOf(winners);
    const bool safeFromRuffs =
        !suitContract || s == trump || (!hand[left][trump] && !hand[right][trump]);
    if (!ruffable && safeFromRuffs && cashed == topCount && countOf(hand[partner][s]) <= topCount &&
        countOf(hand[left][s]) <= topCount && countOf(hand[right][s]) <= topCount)
      cashed = countOf(mine);
    total += cashed;
    ranks->suit[s] |= winners;
    // Only the suits counted so far decided the answer.
    if (total >= needed) break;
  }
  const int tricks = countOf(hand[leader][0]) + countOf(hand[leader][1]) +
                     countOf(hand[leader][2]) + countOf(hand[leader][3]);
  return total < tricks ? total : tricks;
}

int Solver::Impl::opponentsSureTricks(int leader, DecidingRanks* ranks) const {
  const int partner = leader ^ 2;
  const bool suitContract = trump != kNotrump;
  // The opponents' trumps from the top down each take a trick; two of them
  // may fall together, unless they are in one hand.
  if (suitContract && inPlay[trump]) {
    Holding rest = inPlay[trump], run = 0;
    const Holding ours = hand[leader][trump] | hand[partner][trump];
    while (rest && !(ours >> highestRank(rest) & 1)) {
      run |= Holding(1u << highestRank(rest));
      rest &= Holding(~(1u << highestRank(rest)));
    }
    if (run) {
      const int left = countOf(Holding(run & hand[leader ^ 1][trump]));
      const int right = countOf(Holding(run & hand[leader ^ 3][trump]));
      ranks->suit[trump] |= run;
      return left > right ? left : right;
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
  for (int s = 0; s < 4; s++)
    if (hand[leader][s]) ranks->suit[s] |= Holding(1u << highestRank(inPlay[s]));
  return 1;
}

}  // namespace engine
