// Moves of the player to move, one per run of touching cards, ordered by
// card-play heuristics so that the best card usually comes first.
#include <algorithm>

#include "engine/search.h"

namespace engine {

template <int kPlace>
int Solver::Impl::generateMoves(Move* out) const {
  constexpr int place = kPlace;
  const Trick& t = tricks[trickIndex];
  const int player = (t.leader + place) & 3;
  int first = 0, last = 3;
  if (place > 0 && hand[player][int(t.card[0].suit)]) first = last = t.card[0].suit;
  int count = 0;
  for (int s = first; s <= last; s++) {
    // Touching cards are one card: keep the top of the run, skip the rest. A
    // run ends above the next card below it that is in play elsewhere (in
    // another hand or already in this trick).
    Holding rest = hand[player][s];
    const unsigned elsewhere = t.startInPlay[s] & ~unsigned(rest);
    if constexpr (place == 0) {
      while (rest) {
        const int top = highestRank(rest);
        const unsigned below = elsewhere & ((1u << top) - 1);
        // (Without a branch: 1 when nothing lies below.)
        const unsigned floor = (2u << highestRank(Holding(below | 1))) >> (below == 0);
        const Holding run = Holding(rest & ~(floor - 1));
        rest &= Holding(~run);
        out[count++] = Move{std::int8_t(s), std::int8_t(top), std::int8_t(__builtin_ctz(run)), 0};
      }
    } else {
      // A follower's suit from the bottom up: the search tries his cards in
      // this order (after the first it picks), and trying a suit's low cards
      // first takes far fewer nodes than the other way round. (Where the
      // cards are sorted, within a suit a follower's scores differ, so the
      // sorted order is the same either way.)
      while (rest) {
        const int low = __builtin_ctz(rest);
        const unsigned above = elsewhere & ~((2u << low) - 1);
        // (Nothing above: every bit of the mask is set.)
        const Holding run = Holding(rest & ((above & (0u - above)) - 1));
        rest &= Holding(~run);
        out[count++] = Move{std::int8_t(s), std::int8_t(highestRank(run)), std::int8_t(low), 0};
      }
    }
  }
  return count;
}

inline void Solver::Impl::scoreLeads(Move* list, int count, const Card* hints,
                                     int hintCount) const {
  const Trick& t = tricks[trickIndex];
  const int player = t.leader, partner = player ^ 2;
  const int cardsEach = tricksLeft();
  // What a lead is worth apart from its rank, once per suit: the fewer cards
  // the opponents can answer with, the smaller the tree that proves or
  // refutes it (a void opponent may play anything), and their ruffs make it
  // worse.
  int suitScore[4] = {0, 0, 0, 0};
  for (int s = 0; s < 4; s++) {
    if (!hand[player][s]) continue;
    int score = 0;
    for (int o : {player ^ 1, player ^ 3}) {
      score -= 20 * (hand[o][s] ? countOf(hand[o][s]) : cardsEach);
      if (trump != kNotrump && s != trump && !hand[o][s] && hand[o][trump]) score -= 30;
    }
    suitScore[s] = score;
  }
  // Leads that cut elsewhere after a failed first try weigh in: up to half
  // what cashing a winner is worth.
  std::uint64_t history[13], mostHistory = 1;
  for (int i = 0; i < count; i++) {
    const int s = list[i].suit;
    history[i] = leadHistory[player][s][countOf(Holding(inPlay[s] >> list[i].rank))];
    mostHistory = std::max(mostHistory, history[i]);
  }
  for (int i = 0; i < count; i++) {
    Move& m = list[i];
    const int s = m.suit, r = m.rank;
    const int top = highestRank(inPlay[s]);
    int score = suitScore[s];
    for (int h = 0; h < hintCount; h++)
      if (s == hints[h].suit && r == hints[h].rank) score += 4000 - 1000 * h;
    if (history[i]) score += int(30 * history[i] / mostHistory);
    if (r == top) {
      score += s == trump ? 45 : 60;  // cash a winner; a top trump is sure anyway
    } else if (hand[partner][s] >> top & 1) {
      score += 75 - r;  // low towards partner's winner
    } else if (hand[player][s] >> top & 1) {
      score += 25 - r;  // low from our own winner
    } else {
      score += 10 - r;
    }
    m.score = std::int16_t(score);
  }
}

namespace {

// The ranks above rank (all of them for -1).
inline Holding ranksAbove(int rank) {
  return rank < 0 ? Holding(0x1FFF) : Holding(~((2u << rank) - 1) & 0x1FFF);
}

// The score of a card that neither follows nor wins, whose run tops at rank
// top in holding mine: low from the longest suit, above all from a suit
// where no other hand holds as many cards (1-3% fewer nodes), and no trump
// on partner's winner.
inline int discardScore(int top, Holding mine, bool longestHand, bool ruffsPartnersWinner) {
  return 20 - top + countOf(mine) + (longestHand ? 12 : 0) - (ruffsPartnersWinner ? 40 : 0);
}

// Does player hold more cards of suit s than each other hand?
inline bool longestHand(const Solver::Impl& p, int player, int s) {
  const int mine = countOf(p.hand[player][s]);
  return (mine > countOf(p.hand[player ^ 1][s])) & (mine > countOf(p.hand[player ^ 2][s])) &
         (mine > countOf(p.hand[player ^ 3][s]));
}

}  // namespace

template <int kPlace>
__attribute__((always_inline)) inline Solver::Impl::FollowSituation Solver::Impl::followSituation()
    const {
  constexpr int place = kPlace;
  const Trick& t = tricks[trickIndex];
  const int player = (t.leader + place) & 3;
  const int partner = player ^ 2;
  FollowSituation f;
  // The best the opponents still to play can do in the led suit (highest
  // card following) and with trumps (highest ruffing trump).
  const int leadSuit = f.leadSuit = t.card[0].suit;
  f.laterFollow = -1;
  f.laterRuff = -1;
  for (int later = place + 1; later < 4; later += 2) {
    const int q = (t.leader + later) & 3;
    if (hand[q][leadSuit]) {
      f.laterFollow = std::max(f.laterFollow, highestRank(hand[q][leadSuit]));
    } else if (trump != kNotrump && hand[q][trump]) {
      f.laterRuff = std::max(f.laterRuff, highestRank(hand[q][trump]));
    }
  }
  // Is partner's card winning the trick, as far as the followers' choice goes?
  const Card win = f.win = t.card[t.winnerPlace];
  f.partnerWinning = (place - t.winnerPlace) == 2;
  if (place == 2 && f.partnerWinning) {
    // Partner's card that the fourth hand can beat is no winner yet.
    const bool beatable = win.suit == leadSuit ? f.laterFollow > win.rank || f.laterRuff >= 0
                                               : f.laterRuff > win.rank;
    if (beatable) f.partnerWinning = false;
  } else if (place == 1 && hand[partner][leadSuit]) {
    // Second hand low when partner, last to play, beats the lead and
    // everything third hand can follow with (and third hand cannot ruff).
    const int third = (t.leader + 2) & 3;
    const bool thirdRuffs =
        trump != kNotrump && leadSuit != trump && !hand[third][leadSuit] && hand[third][trump];
    const int thirdTop = hand[third][leadSuit] ? highestRank(hand[third][leadSuit]) : -1;
    if (!thirdRuffs && highestRank(hand[partner][leadSuit]) > std::max(thirdTop, int(win.rank)))
      f.partnerWinning = true;
  }
  return f;
}

template <int kPlace>
inline void Solver::Impl::scoreFollows(Move* list, int count) const {
  const Trick& t = tricks[trickIndex];
  const int player = (t.leader + kPlace) & 3;
  const FollowSituation f = followSituation<kPlace>();
  const int leadSuit = f.leadSuit, laterFollow = f.laterFollow, laterRuff = f.laterRuff;
  const Card win = f.win;
  const bool partnerWinning = f.partnerWinning;
  for (int i = 0; i < count; i++) {
    Move& m = list[i];
    const int s = m.suit, r = m.rank;
    const bool winsNow = ((s == win.suit) & (r > win.rank)) | ((s != win.suit) & (s == trump));
    const bool following = s == leadSuit;
    // Can the opponents still to come beat this card?
    bool beatenLater = false;
    if (s == leadSuit)
      beatenLater = r < laterFollow || laterRuff >= 0;
    else if (s == trump)
      beatenLater = r < laterRuff;
    int score;
    if (partnerWinning) {
      score = following
                  ? 50 - r
                  : discardScore(r, hand[player][s], longestHand(*this, player, s), s == trump);
    } else if (winsNow) {
      score = 100 - r;  // win as cheaply as possible, even second hand
      // A winner that a later hand beats is worth less, but still more than a
      // card that does not try.
      if (beatenLater) score -= 25;
    } else {
      score = following ? 50 - r
                        : discardScore(r, hand[player][s], longestHand(*this, player, s), false);
    }
    m.score = std::int16_t(score);
  }
}

template <int kPlace>
void Solver::Impl::orderMoves(Move* list, int count, const Card* hints, int hintCount) const {
  if constexpr (kPlace == 0)
    scoreLeads(list, count, hints, hintCount);
  else
    scoreFollows<kPlace>(list, count);
  // Insertion sort, best first: lists are short.
  for (int i = 1; i < count; i++) {
    const Move m = list[i];
    int j = i;
    while (j > 0 && list[j - 1].score < m.score) {
      list[j] = list[j - 1];
      j--;
    }
    list[j] = m;
  }
}

// The card the order's scores put first, found by their rules without
// listing and scoring every card: with partner winning, the lowest card (a
// discard: the lowest of the suit that scores best, not a trump); else the
// cheapest card that wins and that no opponent still to play can beat, or
// failing that the cheapest that wins; else the lowest card or the best
// discard. Ties go to the first suit, as in the generated list.
template <int kPlace>
Move Solver::Impl::firstFollowMove() const {
  const Trick& t = tricks[trickIndex];
  const int player = (t.leader + kPlace) & 3;
  const FollowSituation f = followSituation<kPlace>();
  const auto move = [&](int s, int rank) {
    const Holding mine = hand[player][s];
    const unsigned elsewhere = t.startInPlay[s] & ~unsigned(mine);
    const int top = runTopOver(mine, elsewhere, rank);
    return Move{std::int8_t(s), std::int8_t(top), std::int8_t(rank), 0};
  };
  // The run that a card heads down to its lowest touching card. (No run
  // reaches across a card of another hand or of this trick, so the lowest
  // card above such a card heads the cheapest run above it.)
  const auto lowestRun = [&](int s) { return move(s, __builtin_ctz(hand[player][s])); };
  const Holding follow = hand[player][f.leadSuit];
  if (follow) {
    if (!f.partnerWinning && f.win.suit == f.leadSuit) {
      const Holding over = Holding(follow & ranksAbove(f.win.rank));
      if (over) {
        const Holding safe =
            f.laterRuff < 0 ? Holding(over & ranksAbove(f.laterFollow)) : Holding(0);
        return move(f.leadSuit, __builtin_ctz(safe ? safe : over));
      }
    }
    return lowestRun(f.leadSuit);
  }
  if (!f.partnerWinning && trump != kNotrump && hand[player][trump]) {
    const Holding trumps = hand[player][trump];
    const Holding over = f.win.suit == trump ? Holding(trumps & ranksAbove(f.win.rank)) : trumps;
    if (over) {
      const Holding safe = Holding(over & ranksAbove(f.laterRuff));
      return move(trump, __builtin_ctz(safe ? safe : over));
    }
  }
  int bestSuit = -1, bestScore = -1000;
  for (int s = 0; s < 4; s++) {
    const Holding mine = hand[player][s];
    if (!mine) continue;
    const unsigned elsewhere = t.startInPlay[s] & ~unsigned(mine);
    const int score = discardScore(runTopOver(mine, elsewhere, __builtin_ctz(mine)), mine,
                                   longestHand(*this, player, s), f.partnerWinning && s == trump);
    if (score > bestScore) {
      bestScore = score;
      bestSuit = s;
    }
  }
  return lowestRun(bestSuit);
}

template int Solver::Impl::generateMoves<0>(Move*) const;
template int Solver::Impl::generateMoves<1>(Move*) const;
template int Solver::Impl::generateMoves<2>(Move*) const;
template int Solver::Impl::generateMoves<3>(Move*) const;
template void Solver::Impl::orderMoves<0>(Move*, int, const Card*, int) const;
template void Solver::Impl::orderMoves<1>(Move*, int, const Card*, int) const;
template void Solver::Impl::orderMoves<2>(Move*, int, const Card*, int) const;
template void Solver::Impl::orderMoves<3>(Move*, int, const Card*, int) const;
template Move Solver::Impl::firstFollowMove<1>() const;
template Move Solver::Impl::firstFollowMove<2>() const;
template Move Solver::Impl::firstFollowMove<3>() const;

int Solver::Impl::orderedMovesAt(int place, Move* list) const {
  int count = 0;
  switch (place) {
    case 0:
      count = generateMoves<0>(list);
      orderMoves<0>(list, count, nullptr, 0);
      break;
    case 1:
      count = generateMoves<1>(list);
      orderMoves<1>(list, count, nullptr, 0);
      break;
    case 2:
      count = generateMoves<2>(list);
      orderMoves<2>(list, count, nullptr, 0);
      break;
    default:
      count = generateMoves<3>(list);
      orderMoves<3>(list, count, nullptr, 0);
      break;
  }
  return count;
}

}  // namespace engine
