// The cut-offs: bounds found from the cards alone, at a trick start (the
// tricks the side on lead can cash at once, the tricks the opponents are
// sure to take) and for the second hand (who is sure to win the trick). All
// of them are listed once, in order, in kCutoffs below.
#include "engine/cutoffs.h"

#include <algorithm>
#include <iterator>

namespace engine {

namespace {

// With fewer tricks left the quick tricks are not counted: the search finds
// them as cheaply, and its result rests on fewer cards, so that the entries
// above it cover more positions (1.1-1.2% fewer nodes).
constexpr int kFewestTricksForQuickTricks = 4;
// Likewise for a hand's trump length: with three tricks left it spares a few
// nodes, and the count costs as much time as they do.
constexpr int kFewestTricksForTrumpLength = 4;

// The tricks player can cash in suit s with his cards from the top down,
// the opponents following or, without trumps, discarding; winners receives
// the cards that do it.
int cashable(const PlayState& play, int player, int s, Holding* winners, bool trumpsDrawn = false) {
  const int trump = play.trump;
  const int partner = player ^ 2, left = player ^ 1, right = player ^ 3;
  const Holding mine = play.hand[player][s];
  const Holding top = aboveOthers(mine, play.inPlay[s]);
  *winners = top;
  const int topCount = countOf(top);
  if (topCount == 0) return 0;
  const bool suitContract = trump != kNotrump && !trumpsDrawn;
  int cashed = topCount;
  if (suitContract && s != trump)
    for (int o : {left, right})
      if (play.hand[o][trump] && countOf(play.hand[o][s]) < cashed)
        cashed = countOf(play.hand[o][s]);
  if (cashed < topCount) return cashed;
  // When nobody else can follow any more, the small cards win too.
  const bool safeFromRuffs =
      !suitContract || s == trump || (!play.hand[left][trump] && !play.hand[right][trump]);
  if (safeFromRuffs && countOf(play.hand[partner][s]) <= topCount &&
      countOf(play.hand[left][s]) <= topCount && countOf(play.hand[right][s]) <= topCount)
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
    ranks->add(cash[pick].suit, topCards(cash[pick].winners, needed - counted));
    counted += cash[pick].tricks;
    cash[pick].tricks = 0;
  }
}

// The leader's cashes per suit as quickTricks found them (known false: it
// stopped before counting them), and a bound on what jointQuickTricks can
// add to them.
struct LeaderCashes {
  int jointReach;  // at most the tricks of jointQuickTricks
  bool known;
  int own[4];
  Holding winners[4];
};

// The tricks the side of leader can cash at once, up to needed; ranks
// receives the cards that decide the first needed of them, cashes the
// leader's cashes.
__attribute__((noinline)) int quickTricks(const PlayState& play, int leader, int needed,
                                          DecidingRanks* ranks, LeaderCashes* cashes) {
  const int trump = play.trump;
  const int partner = leader ^ 2;
  // The side cashes at most its cards of the suits it heads: often too few
  // to be worth counting.
  // (A run of both hands together, jointQuickTricks, adds at most the cards
  // by which the other hand is the longer in one such suit.)
  int most = 0, longerBy = 0;
  for (int s = 0; s < 4; s++) {
    // (Without a branch; a suit out of play adds nothing.)
    const int top = int(play.owners[s] >> 24 & 3);
    const int ours = -int(((top ^ leader) & 1) == 0);
    most += countOf(play.hand[top][s]) & ours;
    longerBy =
        std::max(longerBy, (countOf(play.hand[top ^ 2][s]) - countOf(play.hand[top][s])) & ours);
  }
  cashes->jointReach = most + longerBy;
  if (most < needed) return most;
  const bool suitContract = trump != kNotrump;
  // A partner holding nothing but trumps must ruff our winners and would take
  // the lead away: then only trumps are counted.
  bool partnerOnlyTrumps = false;
  if (suitContract) {
    int others = 0;
    for (int s = 0; s < 4; s++)
      if (s != trump) others += countOf(play.hand[partner][s]);
    partnerOnlyTrumps = others == 0 && play.hand[partner][trump] != 0;
  }
  int own[4] = {0, 0, 0, 0}, partners[4] = {0, 0, 0, 0};
  Holding ownWinners[4] = {0, 0, 0, 0}, partnerWinners[4] = {0, 0, 0, 0};
  int ownTotal = 0;
  for (int s = 0; s < 4; s++) {
    if (play.hand[leader][s] && !(partnerOnlyTrumps && s != trump)) {
      own[s] = cashable(play, leader, s, &ownWinners[s]);
      ownTotal += own[s];
    }
    if (play.hand[partner][s]) partners[s] = cashable(play, partner, s, &partnerWinners[s]);
  }
  cashes->known = true;
  for (int s = 0; s < 4; s++) cashes->own[s] = own[s], cashes->winners[s] = ownWinners[s];
  const int tricks = countOf(play.hand[leader][0]) + countOf(play.hand[leader][1]) +
                     countOf(play.hand[leader][2]) + countOf(play.hand[leader][3]);
  // With the top trumps the leader draws the opponents' trumps first, and
  // then cashes his winners as without trumps.
  if (suitContract && !partnerOnlyTrumps && ownTotal < needed && ownTotal < tricks) {
    const int draws =
        std::max(countOf(play.hand[leader ^ 1][trump]), countOf(play.hand[leader ^ 3][trump]));
    if (draws > 0 && countOf(ownWinners[trump]) >= draws) {
      Cash cash[4];
      int total = 0;
      for (int s = 0; s < 4; s++) {
        cash[s] = Cash{own[s], ownWinners[s], s};
        if (s != trump && play.hand[leader][s])
          cash[s].tricks = cashable(play, leader, s, &cash[s].winners, true);
        total += cash[s].tricks;
      }
      if (total >= needed) {
        ranks->add(trump, topCards(ownWinners[trump], draws));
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
  // with a small card under his top card (of a suit he heads, or of one the
  // leader has just cashed), and cash partner's winners. Partner's cards
  // beyond those he follows with bound what he adds in the suits the leader
  // heads: often too few to look further. (Below needed, the count is not
  // used: the leader's own is enough.)
  // Where partner cannot follow he discards, from suits that neither hand
  // cashes: when he has enough of them, every winner of the leader counts.
  int shortBy = 0, spare = 0;
  for (int s = 0; s < 4; s++) {
    const int lengthHere = countOf(play.hand[partner][s]);
    if (own[s] > lengthHere) shortBy += own[s] - lengthHere;
    if (!own[s] && !partners[s]) spare += lengthHere;
  }
  const bool partnerDiscards = shortBy <= spare;
  int counted = 0, possible = 0;
  for (int s = 0; s < 4; s++) {
    const int beyond = countOf(play.hand[partner][s]) - own[s];
    if (own[s] && (beyond >= 0 || partnerDiscards)) counted += own[s];
    counted += partners[s];
    if (own[s] && own[s] == countOf(ownWinners[s]) && beyond > 0) possible += beyond;
  }
  if (counted + possible < needed) return ownTotal;
  // Top cards split between the hands: once the leader has cashed his top
  // cards of a suit, partner following with his lowest, partner's cards above
  // all others left are winners too, when he is on lead.
  int after[4] = {0, 0, 0, 0};
  Holding afterWinners[4] = {0, 0, 0, 0};
  int total = counted;
  for (int s = 0; s < 4 && possible > 0; s++) {
    if (!own[s] || own[s] != countOf(ownWinners[s]) || countOf(play.hand[partner][s]) <= own[s])
      continue;
    Holding rest = play.hand[partner][s];
    for (int k = 0; k < own[s]; k++) rest &= Holding(rest - 1);
    const Holding others = Holding(play.hand[leader ^ 1][s] | play.hand[leader ^ 3][s] |
                                   (play.hand[leader][s] & ~ownWinners[s]));
    const Holding top = aboveOthers(rest, Holding(rest | others));
    int n = countOf(top);
    if (suitContract && s != trump)
      for (int o : {leader ^ 1, leader ^ 3})
        if (play.hand[o][trump]) n = std::min(n, countOf(play.hand[o][s]) - own[s]);
    if (n > 0) {
      after[s] = n;
      afterWinners[s] = topCards(top, n);
      total += n;
    }
  }
  if (total < needed) return ownTotal;
  int bestCross = -1;
  for (int cross = 0; cross < 4 && bestCross < 0; cross++) {
    const int cashedFirst = after[cross] ? own[cross] : 0;
    if (countOf(play.hand[leader][cross]) <= cashedFirst || !(partners[cross] | after[cross]))
      continue;
    // The second hand must follow or be out of trumps, or he ruffs the crossing.
    if (suitContract && cross != trump && countOf(play.hand[leader ^ 1][cross]) <= cashedFirst &&
        play.hand[leader ^ 1][trump])
      continue;
    bestCross = cross;
  }
  if (bestCross < 0) return ownTotal;
  // The crossing trick needs partner's top card of its suit; the other
  // tricks come from the richest of the cashes counted.
  Cash cash[8];
  int n = 0;
  for (int s = 0; s < 4; s++) {
    if (after[s]) {
      // The leader's top cards and partner's after them, from the top down.
      Holding winners = Holding(ownWinners[s] | afterWinners[s]);
      int tricksHere = own[s] + after[s];
      if (s == bestCross) {
        const Holding entry = Holding(1u << highestRank(afterWinners[s]));
        ranks->add(s, entry);
        winners &= Holding(~entry);
        tricksHere--;
      }
      cash[n++] = Cash{tricksHere, winners, s};
      continue;
    }
    if (own[s] && (countOf(play.hand[partner][s]) >= own[s] || partnerDiscards))
      cash[n++] = Cash{own[s], ownWinners[s], s};
    Holding winners = partnerWinners[s];
    int tricksHere = partners[s];
    if (s == bestCross) {
      const Holding entry = Holding(1u << highestRank(winners));
      ranks->add(s, entry);
      winners &= Holding(~entry);
      tricksHere--;
    }
    cash[n++] = Cash{tricksHere, winners, s};
  }
  keepRichest(cash, n, 1, needed, ranks);
  return total < tricks ? total : tricks;
}

// The tricks the side of leader takes in a row in suit s alone, its two
// hands' cards played together (the top cards may lie in either hand).
// Rounds are counted while an opponent with trumps still follows, so
// nobody ruffs; an opponent that follows to round i plays nothing above his
// highest card, so a card of the side above the highest of every opponent
// still following wins that round. The plan: the short hand plays its cards
// from the top down, the long one its lowest under them, and at the short
// hand's last card the long hand wins with its highest and goes on from the
// top, the short one discarding. Both hands hold cards of the suit until the
// short one's last, so whichever wins leads the next round; at that round
// the long hand's highest must beat the short hand's last card. (With both
// hands as long, either may play the role of the short one.)
int jointRun(const PlayState& play, int leader, int s, int needed, Holding* decided) {
  const int trump = play.trump;
  const Holding a = play.hand[leader][s], b = play.hand[leader ^ 2][s];
  const int lengthA = countOf(a), lengthB = countOf(b);
  if (!lengthA || !lengthB) return 0;
  const Holding left = play.hand[leader ^ 1][s], right = play.hand[leader ^ 3][s];
  const int lengthLeft = countOf(left), lengthRight = countOf(right);
  const int topLeft = left ? highestRank(left) : -1, topRight = right ? highestRank(right) : -1;
  int rounds = std::min(needed, std::max(lengthA, lengthB));
  if (trump != kNotrump && s != trump) {
    if (play.hand[leader ^ 1][trump]) rounds = std::min(rounds, lengthLeft);
    if (play.hand[leader ^ 3][trump]) rounds = std::min(rounds, lengthRight);
  }
  // The highest card an opponent may still play to round i.
  auto threat = [&](int i) {
    return std::max(lengthLeft >= i ? topLeft : -1, lengthRight >= i ? topRight : -1);
  };
  int best = 0, bestLowest = 13;
  for (int shortIsA = 0; shortIsA < 2; shortIsA++) {
    const Holding shortHand = shortIsA ? a : b, longHand = shortIsA ? b : a;
    const int k = countOf(shortHand), n = countOf(longHand);
    if (k > n) continue;
    // The rounds won, and the lowest card that won one of them against an
    // opponent's card or took the lead from the short hand: every card above
    // it keeps its owner where the count holds. (Where no opponent follows,
    // any card wins.)
    int won = 0, lowest = 13;
    for (int i = 1; i <= rounds; i++) {
      const int t = threat(i);
      int card;
      if (i < k) {
        // The short hand's i-th highest, or the long hand's i-th lowest under it.
        card = nthHighestRank(shortHand, i);
        if (card <= t) card = nthHighestRank(longHand, n + 1 - i);
      } else {
        card = nthHighestRank(longHand, i - k + 1);
        const int last = __builtin_ctz(shortHand);
        if (i == k && card < last && i < rounds) {
          // The short hand wins its last round and is left without a card to lead.
          if (last > t) won = i, lowest = t >= 0 ? std::min(lowest, last) : lowest;
          break;
        }
        if (i == k && card < last) card = last;
      }
      if (card <= t) break;
      won = i;
      if (t >= 0 || (i == k && i < rounds)) lowest = std::min(lowest, card);
    }
    if (won > best) best = won, bestLowest = lowest;
  }
  *decided = bestLowest < 13 ? Holding(1u << bestLowest) : 0;
  return best;
}

// The tricks the side of leader cashes ending with a suit run by both hands
// together (jointRun): first some of the leader's winners of other suits
// (counted as quickTricks counts them), partner playing to them cards of
// suits other than the run's, so that its holding there stays whole. The
// opponents' cards can only get fewer meanwhile, which never spoils a round
// of the run (one that follows still holds nothing above his highest), and
// those with trumps follow to every cash, so they still hold the cards of
// the run's suit that keep them from ruffing. Returns needed when the tricks
// reach it (ranks then receives the cards that decide), else 0.
__attribute__((noinline)) int jointQuickTricks(const PlayState& play, int leader, int needed,
                                               LeaderCashes* cashes, DecidingRanks* ranks) {
  const int partner = leader ^ 2;
  // The run is at most the longer hand's cards of a suit the side heads and
  // both hold, and the cashes before it the leader's of the other suits (at
  // most his cards of the other suits he heads): often too few.
  int heads[4], leaderHeads = 0;
  for (int s = 0; s < 4; s++) {
    const int top = int(play.owners[s] >> 24 & 3);
    heads[s] = top == leader ? countOf(play.hand[leader][s]) : 0;
    leaderHeads += cashes->known ? cashes->own[s] : heads[s];
  }
  int partnerCards = -1;
  for (int s = 0; s < 4; s++) {
    const int top = int(play.owners[s] >> 24 & 3);
    const int mine = countOf(play.hand[leader][s]), lengthHere = countOf(play.hand[partner][s]);
    if (((top ^ leader) & 1) != 0 || !mine || !lengthHere) continue;
    int others = leaderHeads - (cashes->known ? cashes->own[s] : heads[s]);
    if (std::max(mine, lengthHere) + others < needed) continue;
    {
      // Each of the run's first rounds while an opponent still follows
      // takes a card of the side above the highest card of those still
      // following at the last of them: too few such cards, no run.
      const int rounds = std::max(1, needed - others);
      const Holding left = play.hand[leader ^ 1][s], right = play.hand[leader ^ 3][s];
      const int follow = std::min(rounds, std::max(countOf(left), countOf(right)));
      const int threat = std::max(left && countOf(left) >= follow ? highestRank(left) : -1,
                                  right && countOf(right) >= follow ? highestRank(right) : -1);
      const unsigned side = play.hand[leader][s] | play.hand[partner][s];
      if (__builtin_popcount(side >> (threat + 1)) < follow) continue;
    }
    Holding decided;
    int run = jointRun(play, leader, s, needed, &decided);
    if (run >= needed) {
      ranks->add(s, decided);
      return needed;
    }
    if (run + others < needed) continue;
    // The cashes before the run.
    if (!cashes->known) {
      cashes->known = true;
      for (int t = 0; t < 4; t++) {
        cashes->own[t] = 0, cashes->winners[t] = 0;
        if (heads[t]) cashes->own[t] = cashable(play, leader, t, &cashes->winners[t]);
      }
      // (The exact count may fall short where the bound did not.)
      others = 0;
      for (int t = 0; t < 4; t++) others += t == s ? 0 : cashes->own[t];
      if (run + others < needed) continue;
    }
    if (partnerCards < 0) {
      partnerCards = 0;
      for (int t = 0; t < 4; t++) partnerCards += countOf(play.hand[partner][t]);
    }
    const int spare = partnerCards - lengthHere;
    Cash cash[4];
    int before = 0;
    for (int t = 0; t < 4; t++) {
      cash[t] = Cash{t == s ? 0 : cashes->own[t], cashes->winners[t], t};
      before += cash[t].tricks;
    }
    before = std::min(before, spare);
    if (run + before < needed) continue;
    // (Fewer rounds asked, no fewer won: the cards decided are fewer.)
    run = jointRun(play, leader, s, needed - before, &decided);
    if (run + before < needed) continue;
    DecidingRanks r;
    r.clear();
    r.add(s, decided);
    keepRichest(cash, 4, run, needed, &r);
    ranks->add(r);
    return needed;
  }
  return 0;
}

// The trumps of player's side from the top down each take a trick, but two
// of them in two hands may fall together: they count in both hands when one
// hand has other trumps to play under the other's, else in the hand with
// more. Only the run down to the last trump counted decides.
int topTrumpTricks(const PlayState& play, int player, int needed, DecidingRanks* ranks) {
  const int trump = play.trump;
  const Holding side = play.hand[player][trump] | play.hand[player ^ 2][trump];
  const Holding run = aboveOthers(side, play.inPlay[trump]);
  if (!run) return 0;
  const Holding mine = run & play.hand[player][trump],
                partners = run & play.hand[player ^ 2][trump];
  // The top ones of both hands each take a trick when one hand has other
  // trumps to play under each of the other's: they never fall together.
  const Holding top = topCards(run, needed);
  const int ownTop = countOf(Holding(top & mine)), partnerTop = countOf(Holding(top & partners));
  if (countOf(play.hand[player][trump]) - ownTop >= partnerTop ||
      countOf(play.hand[player ^ 2][trump]) - partnerTop >= ownTop) {
    ranks->add(trump, top);
    return ownTop + partnerTop;
  }
  const Holding more = countOf(mine) >= countOf(partners) ? mine : partners;
  const Holding counted = topCards(more, needed);
  ranks->add(trump, Holding(run & ~((1u << __builtin_ctz(counted)) - 1)));
  return countOf(more);
}

// Each trump of one hand takes a trick but where an opponent's higher trump
// falls in the same trick, and each of the opponents' trumps falls in one
// trick only: a hand with t trumps takes at least t less the most of them
// the opponents' trumps can each beat once (a partner's trump over his only
// keeps the trick for the side). Counted from the top down, the cards seen
// so far kept (the ranks that decide): those below may then lie anywhere
// among the hands that hold cards below, so each of the opponents' trumps
// below, and each of their higher ones not yet set against one of the
// hand's, may beat one of the hand's below. Needed when a hand of player's
// side is sure of needed tricks so, else 0.
int trumpLengthTricks(const PlayState& play, int player, int needed, DecidingRanks* ranks) {
  const int trump = play.trump;
  // The same opponents for both hands of the side.
  const Holding theirs = Holding(play.hand[player ^ 1][trump] | play.hand[player ^ 3][trump]);
  for (const int hand : {player, player ^ 2}) {
    const Holding mine = play.hand[hand][trump];
    const int count = countOf(mine);
    // Each of their trumps above the hand's top one beats one of the hand's.
    if (count - countOf(Holding(theirs >> highestRank(Holding(mine | 1)))) < needed) continue;
    int mineBelow = count, theirsBelow = countOf(theirs);
    int beaten = 0, spare = 0;  // the hand's trumps beaten; the opponents' higher ones not yet used
    Holding rest = Holding(mine | theirs);
    while (rest) {
      const int r = highestRank(rest);
      rest = Holding(rest & ~(1u << r));
      if (theirs >> r & 1) {
        spare++;
        theirsBelow--;
      } else {
        mineBelow--;
        if (spare) {
          spare--;
          beaten++;
        }
      }
      if (count - beaten - std::min(mineBelow, theirsBelow + spare) >= needed) {
        ranks->add(trump, Holding(1u << r));
        return needed;
      }
    }
  }
  return 0;
}

// A trick led in suit by leader and won by the opponents' hand winner with
// its top card of the suit (-1: won by a ruff): do they take extra tricks
// more after it, from their top trumps or the winner's lead? ranks (the
// trick's card already in) receives the cards that do it.
bool opponentsTakeMore(const PlayState& play, int leader, int suit, int winner, int extra,
                       DecidingRanks* ranks) {
  const int trump = play.trump;
  if (winner < 0) return false;
  const int third = leader ^ 2;
  DecidingRanks r = *ranks;
  int got = 0;
  // Their top trumps each take a trick some time, counted in the hand that
  // holds more of them (this trick is won in another suit, and the hand has
  // other cards to play to it).
  if (trump != kNotrump && suit != trump && play.inPlay[trump]) {
    const Holding left = play.hand[leader ^ 1][trump], right = play.hand[leader ^ 3][trump];
    const Holding run = aboveOthers(Holding(left | right), play.inPlay[trump]);
    if (run) {
      const Holding more = countOf(Holding(run & left)) >= countOf(Holding(run & right))
                               ? Holding(run & left)
                               : Holding(run & right);
      const Holding counted = topCards(more, extra);
      got = countOf(counted);
      r.add(trump, Holding(run & ~((1u << __builtin_ctz(counted)) - 1)));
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
  const bool noTrumps = trump == kNotrump || !play.inPlay[trump];
  if (!noTrumps && need > 1) return false;
  const bool leaderTrumps = trump != kNotrump && play.hand[leader][trump];
  const bool thirdTrumps = trump != kNotrump && play.hand[third][trump];
  const int mate = winner ^ 2;
  int cashed = 0;
  // Player's top cards of suit s but the first `played` of them, as many as
  // still needed.
  auto cashTops = [&](int player, int s, int played) {
    const Holding above = aboveOthers(play.hand[player][s], play.inPlay[s]);
    const int tops = countOf(above) - played;
    if (tops <= 0) return;
    const int used = std::min(tops, need - cashed);
    r.add(s, topCards(above, used + played));
    cashed += used;
  };
  for (int s = 0; s < 4 && cashed < need; s++) {
    if (!play.hand[winner][s] || (got > 0 && s == trump)) continue;
    const int now = s == suit ? 1 : 0;
    if (s != trump) {
      if (leaderTrumps && !play.hand[leader][s]) continue;
      if (thirdTrumps && countOf(play.hand[third][s]) <= now) continue;
    }
    cashTops(winner, s, now);
  }
  if (cashed < need) {
    for (int s = 0; s < 4; s++) {
      if (!play.hand[winner][s] || (got > 0 && s == trump)) continue;
      // In the suit led, partner's card next below the winner's, which he
      // keeps while he plays another to this trick.
      const int now = s == suit ? 1 : 0;
      if (countOf(play.hand[winner][s]) <= now || countOf(play.hand[mate][s]) <= now) continue;
      const int entry =
          highestRank(Holding(play.inPlay[s] & ~(now << highestRank(play.hand[winner][s]))));
      if (!(play.hand[mate][s] >> entry & 1)) continue;
      if (s != trump && ((leaderTrumps && !play.hand[leader][s]) ||
                         (thirdTrumps && countOf(play.hand[third][s]) <= now)))
        continue;
      r.add(s, Holding(1u << entry));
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

// Can the side of leader not take every trick for an opponent's trumps? Each
// trump he plays, in a trick of its own, must lose to a higher trump of the
// side in that trick (nothing else beats a trump), so the side needs a
// trump for each of his, every one higher than his it beats. Matched from
// the top down, his i-th highest against the side's i-th highest, that
// fails as soon as one of the side's is lower or missing. ranks receives
// his card where it fails: the side holds fewer cards above it than he does
// whoever holds those below (the suit lengths are the table's key).
bool opponentTrumpsOutlast(const PlayState& play, int leader, DecidingRanks* ranks) {
  const int trump = play.trump;
  const Holding side = Holding(play.hand[leader][trump] | play.hand[leader ^ 2][trump]);
  for (int o : {leader ^ 1, leader ^ 3}) {
    Holding his = play.hand[o][trump], ours = side;
    if (countOf(his) > countOf(ours)) return true;
    while (his) {
      const int hisTop = highestRank(his), ourTop = highestRank(ours);
      if (ourTop < hisTop) {
        ranks->add(trump, Holding(1u << hisTop));
        return true;
      }
      his &= Holding(~(1u << hisTop));
      ours &= Holding(~(1u << ourTop));
    }
  }
  return false;
}

// The tricks the opponents of leader are sure to take, up to needed; ranks
// receives the cards that decide the first needed of them.
int opponentsSureTricks(const PlayState& play, int leader, int needed, DecidingRanks* ranks) {
  const int trump = play.trump;
  const int partner = leader ^ 2;
  const bool suitContract = trump != kNotrump;
  const bool trumpsInPlay = suitContract && play.inPlay[trump];
  if (trumpsInPlay) {
    const int sure = topTrumpTricks(play, leader ^ 1, needed, ranks);
    if (sure) return sure;
    if (needed == 1 && opponentTrumpsOutlast(play, leader, ranks)) return 1;
  }
  // A side that takes every trick leads every trick, one card of its two a
  // trick, and never a suit where an opponent holds the top card (he keeps
  // it until it wins, and without trumps the side cannot ruff it). Holding
  // more cards of such suits than tricks are left, it must lead one. And a
  // trick led in a suit takes a card of it from each of its hands that
  // holds one: it leads a suit it heads at most as often as the longer of
  // its hands there holds cards, and those counts must reach the tricks left.
  // (Only the opponents' top cards decide: where the side loses the top of a
  // suit it heads, it has fewer leads still.)
  if (needed == 1 && (!suitContract || !(play.hand[leader][trump] | play.hand[partner][trump]))) {
    int cards = 0, leads = 0;
    DecidingRanks tops;  // the opponents' top cards: either count rests on them
    tops.clear();
    for (int s = 0; s < 4; s++) {
      const Holding side = play.hand[leader][s] | play.hand[partner][s];
      if (!side) continue;
      const Holding top = Holding(1u << highestRank(play.inPlay[s]));
      if (side & top) {
        leads += std::max(countOf(play.hand[leader][s]), countOf(play.hand[partner][s]));
        continue;
      }
      cards += countOf(side);
      tops.add(s, top);
    }
    if (cards > play.tricksLeft() || leads < play.tricksLeft()) {
      ranks->add(tops);
      return 1;
    }
  }
  // Whatever the leader leads, an opponent wins it with the suit's top card
  // and partner cannot ruff.
  for (int s = 0; s < 4; s++) {
    if (!play.hand[leader][s]) continue;
    const int top = highestRank(play.inPlay[s]);
    if ((play.hand[leader][s] | play.hand[partner][s]) >> top & 1) return 0;
    if (suitContract && s != trump && !play.hand[partner][s] && play.hand[partner][trump]) return 0;
  }
  // Without trumps in play, when they need more, the winner's leads may
  // take them, as after a card led (which card the leader leads of the
  // suit does not matter then: nobody can ruff).
  if (needed > 1 && trumpsInPlay) return 1;
  DecidingRanks used;
  used.clear();
  for (int s = 0; s < 4; s++) {
    if (!play.hand[leader][s]) continue;
    const int top = highestRank(play.inPlay[s]);
    DecidingRanks r;
    r.setWord(std::uint64_t(1) << (16 * s + top));
    const int winner = play.hand[leader ^ 1][s] >> top & 1 ? leader ^ 1 : leader ^ 3;
    if (needed > 1 && !opponentsTakeMore(play, leader, s, winner, needed - 1, &r)) return 1;
    used.add(r);
  }
  ranks->add(used);
  return needed;
}

// Second hand to play: is the leader's side sure to win the trick? ranks
// receives the card that does it.
bool sideWinsTheTrick(const PlayState& play, DecidingRanks* ranks) {
  const int trump = play.trump;
  const PlayState::Trick& t = play.trick();
  const int suit = t.card[0].suit;
  const int second = (t.leader + 1) & 3, third = t.leader ^ 2, fourth = (t.leader + 3) & 3;
  // Neither opponent can ruff (a void without trumps only discards)...
  if (trump != kNotrump && suit != trump &&
      ((!play.hand[second][suit] && play.hand[second][trump]) ||
       (!play.hand[fourth][suit] && play.hand[fourth][trump])))
    return false;
  // ... and the lead, or partner's highest card of the suit, beats all theirs.
  const Holding theirs = play.hand[second][suit] | play.hand[fourth][suit];
  const int ours = std::max(int(t.card[0].rank), highestRank(Holding(play.hand[third][suit] | 1)));
  if (theirs && highestRank(theirs) > ours) return false;
  // (Against voids no rank decides: the suit lengths are the table's key.)
  ranks->setWord(std::uint64_t(theirs ? 1u << ours : 0) << (16 * suit));
  return true;
}

// Second hand to play: is his side sure to win the trick? ranks receives
// the card that does it, winner the hand that wins with its top card of the
// suit (left as it is when the trick is won by a ruff).
bool opponentsWinTheTrick(const PlayState& play, DecidingRanks* ranks, int* winner) {
  const int trump = play.trump;
  const PlayState::Trick& t = play.trick();
  const int suit = t.card[0].suit;
  const int second = (t.leader + 1) & 3, third = t.leader ^ 2, fourth = (t.leader + 3) & 3;
  const Holding follows = play.hand[second][suit] | play.hand[fourth][suit];
  const bool thirdFollows = play.hand[third][suit] != 0;
  const bool thirdRuffs =
      trump != kNotrump && ((suit != trump) & !thirdFollows & (play.hand[third][trump] != 0));
  // Their highest card of the suit beats the lead and all third hand holds.
  // (Tested without branches; with no card, a holding's highest rank reads
  // as the two's, which beats nothing here.)
  const int top = highestRank(Holding(follows | 1));
  if (!thirdRuffs & (top > t.card[0].rank) &
      (top > highestRank(Holding(play.hand[third][suit] | 1)))) {
    ranks->setWord(std::uint64_t(1) << (16 * suit + top));
    *winner = play.hand[second][suit] >> top & 1 ? second : fourth;
    return true;
  }
  // Or one of them ruffs while third hand has to follow.
  if (trump != kNotrump && suit != trump && thirdFollows) {
    for (int o : {second, fourth})
      if (!play.hand[o][suit] && play.hand[o][trump]) {
        ranks->clear();
        return true;
      }
  }
  return false;
}

// The cut-offs, each a bound or nothing: a side sure of the tricks it needs
// decides the question its way.

int sideTopTrumps(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  if (play.trump == kNotrump) return kNoBound;
  DecidingRanks r;
  r.clear();
  if (topTrumpTricks(play, q.leader, q.needed, &r) < q.needed) return kNoBound;
  *ranks = r;
  return q.sideWins;
}

// The trump length of player's side, sure of needed: bound, else no bound.
int trumpLengthBound(const PlayState& play, const Question& q, int player, int needed, int bound,
                     DecidingRanks* ranks) {
  if (play.trump == kNotrump || q.left < kFewestTricksForTrumpLength) return kNoBound;
  DecidingRanks r;
  r.clear();
  if (trumpLengthTricks(play, player, needed, &r) < needed) return kNoBound;
  *ranks = r;
  return bound;
}

int sideTrumpLength(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  return trumpLengthBound(play, q, q.leader, q.needed, q.sideWins, ranks);
}

int opponentsTrumpLength(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  return trumpLengthBound(play, q, q.leader ^ 1, q.opponentsNeed, q.opponentsWin, ranks);
}

int opponentsSure(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  DecidingRanks r;
  r.clear();
  if (opponentsSureTricks(play, q.leader, q.opponentsNeed, &r) < q.opponentsNeed) return kNoBound;
  *ranks = r;
  return q.opponentsWin;
}

int sideQuickTricks(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  if (q.left < kFewestTricksForQuickTricks) return kNoBound;
  DecidingRanks r;
  r.clear();
  LeaderCashes cashes;
  cashes.known = false;
  if (quickTricks(play, q.leader, q.needed, &r, &cashes) >= q.needed) {
    *ranks = r;
    return q.sideWins;
  }
  r.clear();
  if (cashes.jointReach < q.needed ||
      jointQuickTricks(play, q.leader, q.needed, &cashes, &r) < q.needed)
    return kNoBound;
  *ranks = r;
  return q.sideWins;
}

// The side on lead succeeds at once when it needs only this trick and is
// sure of it.
int sideWinsThisTrick(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  if (q.needed != 1 || !sideWinsTheTrick(play, ranks)) return kNoBound;
  return q.sideWins;
}

// It fails at once when the second or the fourth hand is sure to win this
// trick and, as its opponents need more, sure of the tricks after it.
int opponentsWinThisTrick(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  DecidingRanks sure;
  int winner = -1;
  if (!opponentsWinTheTrick(play, &sure, &winner)) return kNoBound;
  const PlayState::Trick& t = play.trick();
  if (q.opponentsNeed > 1 &&
      !opponentsTakeMore(play, t.leader, t.card[0].suit, winner, q.opponentsNeed - 1, &sure))
    return kNoBound;
  *ranks = sure;
  return q.opponentsWin;
}

struct Cutoff {
  CutoffStage stage;
  const char* name;
  int (*decide)(const PlayState&, const Question&, DecidingRanks*);
};

// Every cut-off, in the order the search asks them. The cheap ones come
// before the table: they decide by fewer cards than most entries (the
// entries above them then cover more positions), and they spare the probe.
constexpr Cutoff kCutoffs[] = {
    // The side on lead's top trumps: each takes a trick some time.
    {CutoffStage::kBeforeTable, "top trumps", sideTopTrumps},
    {CutoffStage::kBeforeTable, "opponents' sure tricks", opponentsSure},
    // A hand's trumps, less those the opponents' higher trumps can beat.
    {CutoffStage::kAfterTable, "trump length", sideTrumpLength},
    {CutoffStage::kAfterTable, "opponents' trump length", opponentsTrumpLength},
    // Can the side on lead cash enough at once?
    {CutoffStage::kAfterTable, "quick tricks", sideQuickTricks},
    {CutoffStage::kSecondHand, "side wins the trick", sideWinsThisTrick},
    {CutoffStage::kSecondHand, "opponents win the trick", opponentsWinThisTrick},
};

// The cut-offs of kStage from kIndex on, in the list's order: unrolled at
// compile time, so that each is a direct call that can be inlined.
template <CutoffStage kStage, std::size_t kIndex>
inline int firstDeciding(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  if constexpr (kIndex == std::size(kCutoffs)) {
    return kNoBound;
  } else {
    constexpr Cutoff cutoff = kCutoffs[kIndex];
    if constexpr (cutoff.stage == kStage) {
      if (const int bound = cutoff.decide(play, q, ranks); bound != kNoBound) return bound;
    }
    return firstDeciding<kStage, kIndex + 1>(play, q, ranks);
  }
}

}  // namespace

template <CutoffStage kStage>
int cutOff(const PlayState& play, const Question& q, DecidingRanks* ranks) {
  return firstDeciding<kStage, 0>(play, q, ranks);
}

template int cutOff<CutoffStage::kBeforeTable>(const PlayState&, const Question&, DecidingRanks*);
template int cutOff<CutoffStage::kAfterTable>(const PlayState&, const Question&, DecidingRanks*);
template int cutOff<CutoffStage::kSecondHand>(const PlayState&, const Question&, DecidingRanks*);

CutoffDecision decidingCutoff(CutoffStage stage, const PlayState& play, const Question& q) {
  for (const Cutoff& cutoff : kCutoffs) {
    DecidingRanks ranks;
    ranks.clear();
    if (cutoff.stage != stage) continue;
    if (const int bound = cutoff.decide(play, q, &ranks); bound != kNoBound)
      return CutoffDecision{cutoff.name, bound};
  }
  return CutoffDecision{nullptr, 0};
}

}  // namespace engine
