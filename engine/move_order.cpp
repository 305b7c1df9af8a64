// Moves of the player to move, one per run of touching cards, ordered by
// card-play heuristics so that the best card usually comes first.
#include "engine/move_order.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The weights of the order's scores (higher first).
// The table's hints: the first far above any rule, the next ones below it.
constexpr int kFirstHint = 4000;
constexpr int kNextHint = 1000;  // less per hint further down
// A lead's suit: less for every card an opponent can answer with (a void
// one counts as a hand of cards: he may play anything), and less again
// where he ruffs.
constexpr int kPerAnsweringCard = 20;
constexpr int kIntoRuff = 30;
// The lead history: at most half what cashing a winner is worth.
constexpr int kMostHistory = 30;
// Once a cash of the top card has failed as the first lead, the other
// leads of its suit: the cut is then nearly always in another suit.
constexpr int kFailedSuit = 25;
// A lead's card.
constexpr int kCashWinner = 60;
constexpr int kCashTopTrump = 45;  // a top trump is sure anyway
constexpr int kLowToPartnersWinner = 75;
constexpr int kLowFromOwnWinner = 25;
constexpr int kOtherLead = 10;
// A follower's card, less its rank: win as cheaply as possible, even second
// hand; a winner that a later hand beats is worth less, but still more than
// a card that does not try; else follow low.
constexpr int kWinning = 100;
constexpr int kBeatenLater = 25;
constexpr int kFollowing = 50;
// A discard (see discardScore).
constexpr int kDiscard = 20;
constexpr int kDiscardLongestHand = 12;
constexpr int kTrumpOnPartnersWinner = 40;

// The ranks above rank (all of them for -1).
inline Holding ranksAbove(int rank) {
  return rank < 0 ? Holding(0x1FFF) : Holding(~((2u << rank) - 1) & 0x1FFF);
}

// The score of a card that neither follows nor wins, whose run tops at rank
// top in holding mine: low from the longest suit, above all from a suit
// where no other hand holds as many cards (1-3% fewer nodes), and no trump
// on partner's winner.
inline int discardScore(int top, Holding mine, bool longestHand, bool ruffsPartnersWinner) {
  return kDiscard - top + countOf(mine) + (longestHand ? kDiscardLongestHand : 0) -
         (ruffsPartnersWinner ? kTrumpOnPartnersWinner : 0);
}

// Does player hold more cards of suit s than each other hand?
inline bool longestHand(const PlayState& play, int player, int s) {
  const int mine = countOf(play.hand[player][s]);
  return (mine > countOf(play.hand[player ^ 1][s])) & (mine > countOf(play.hand[player ^ 2][s])) &
         (mine > countOf(play.hand[player ^ 3][s]));
}

void scoreLeads(const PlayState& play, const LeadHistory& leadHistory, Move* list, int count,
                const Card* hints, int hintCount) {
  const int player = play.trick().leader, partner = player ^ 2;
  const int cardsEach = play.tricksLeft();
  const int trump = play.trump;
  // What a lead is worth apart from its rank, once per suit: the fewer cards
  // the opponents can answer with, the smaller the tree that proves or
  // refutes it, and their ruffs make it worse.
  int suitScore[4] = {0, 0, 0, 0};
  for (int s = 0; s < 4; s++) {
    if (!play.hand[player][s]) continue;
    int score = 0;
    for (int o : {player ^ 1, player ^ 3}) {
      score -= kPerAnsweringCard * (play.hand[o][s] ? countOf(play.hand[o][s]) : cardsEach);
      if (trump != kNotrump && s != trump && !play.hand[o][s] && play.hand[o][trump])
        score -= kIntoRuff;
    }
    suitScore[s] = score;
  }
  // Leads that cut elsewhere after a failed first try weigh in.
  std::uint64_t history[13], mostHistory = 1;
  for (int i = 0; i < count; i++) {
    history[i] = leadHistory.weight(play, list[i]);
    mostHistory = std::max(mostHistory, history[i]);
  }
  for (int i = 0; i < count; i++) {
    Move& m = list[i];
    const int s = m.suit, r = m.rank;
    const int top = highestRank(play.inPlay[s]);
    int score = suitScore[s];
    for (int h = 0; h < hintCount; h++)
      if (s == hints[h].suit && r == hints[h].rank) score += kFirstHint - kNextHint * h;
    if (history[i]) score += int(kMostHistory * history[i] / mostHistory);
    if (r == top) {
      score += s == trump ? kCashTopTrump : kCashWinner;
    } else if (play.hand[partner][s] >> top & 1) {
      score += kLowToPartnersWinner - r;
    } else if (play.hand[player][s] >> top & 1) {
      score += kLowFromOwnWinner - r;
    } else {
      score += kOtherLead - r;
    }
    m.score = std::int16_t(score);
  }
}

// What a follower's card choice turns on.
struct FollowSituation {
  int leadSuit;
  Card win;         // the card winning the trick so far
  int laterFollow;  // the highest card of the led suit of the opponents still to play; -1 none
  int laterRuff;    // their highest trump, of those void in the led suit; -1 none
  bool partnerWinning;
};

template <int kPlace>
__attribute__((always_inline)) inline FollowSituation followSituation(const PlayState& play) {
  constexpr int place = kPlace;
  const PlayState::Trick& t = play.trick();
  const int player = (t.leader + place) & 3;
  const int partner = player ^ 2;
  const int trump = play.trump;
  FollowSituation f;
  // The best the opponents still to play can do in the led suit (highest
  // card following) and with trumps (highest ruffing trump).
  const int leadSuit = f.leadSuit = t.card[0].suit;
  f.laterFollow = -1;
  f.laterRuff = -1;
  for (int later = place + 1; later < 4; later += 2) {
    const int q = (t.leader + later) & 3;
    if (play.hand[q][leadSuit]) {
      f.laterFollow = std::max(f.laterFollow, highestRank(play.hand[q][leadSuit]));
    } else if (trump != kNotrump && play.hand[q][trump]) {
      f.laterRuff = std::max(f.laterRuff, highestRank(play.hand[q][trump]));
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
  } else if (place == 1 && play.hand[player][leadSuit] &&
             countOf(aboveOthers(play.hand[t.leader ^ 2][leadSuit], play.inPlay[leadSuit])) >= 2) {
    // Second hand low, too, where third hand holds the suit's top two
    // cards: a cover only draws one of them and leaves the other on top
    // (0.8% fewer nodes on the tables, 0.7% on the figures).
    f.partnerWinning = true;
  } else if (place == 1 && play.hand[partner][leadSuit]) {
    // Second hand low when partner, last to play, beats the lead and
    // everything third hand can follow with (and third hand cannot ruff).
    const int third = (t.leader + 2) & 3;
    const bool thirdRuffs = trump != kNotrump && leadSuit != trump && !play.hand[third][leadSuit] &&
                            play.hand[third][trump];
    const int thirdTop = play.hand[third][leadSuit] ? highestRank(play.hand[third][leadSuit]) : -1;
    if (!thirdRuffs &&
        highestRank(play.hand[partner][leadSuit]) > std::max(thirdTop, int(win.rank)))
      f.partnerWinning = true;
  }
  return f;
}

template <int kPlace>
inline void scoreFollows(const PlayState& play, Move* list, int count) {
  const int player = play.playerAt(kPlace);
  const int trump = play.trump;
  const FollowSituation f = followSituation<kPlace>(play);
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
    const Holding mine = play.hand[player][s];
    int score;
    if (partnerWinning) {
      score = following ? kFollowing - r
                        : discardScore(r, mine, longestHand(play, player, s), s == trump);
    } else if (winsNow) {
      score = kWinning - r;
      if (beatenLater) score -= kBeatenLater;
    } else {
      score =
          following ? kFollowing - r : discardScore(r, mine, longestHand(play, player, s), false);
    }
    m.score = std::int16_t(score);
  }
}

// Insertion sort, best first, equal scores kept in their order: lists are
// short.
void sortByScore(Move* list, int count) {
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

inline void demoteSuit(Move* list, int count, int suit) {
  for (int i = 0; i < count; i++)
    if (list[i].suit == suit) list[i].score = std::int16_t(list[i].score - kFailedSuit);
}

}  // namespace

void LeadHistory::clear() { std::memset(weight_, 0, sizeof weight_); }

template <int kPlace>
int generateMoves(const PlayState& play, Move* out, int failedSuit) {
  constexpr int place = kPlace;
  const PlayState::Trick& t = play.trick();
  const int player = (t.leader + place) & 3;
  int suits[4] = {0, 1, 2, 3}, suitCount = 4;
  if (place > 0 && play.hand[player][int(t.card[0].suit)]) {
    suits[0] = t.card[0].suit;
    suitCount = 1;
  } else if (place > 0 && failedSuit >= 0) {
    // Where a discard or a ruff failed, another card of its suit nearly
    // always fails too: the other suits' discards first, then the trumps,
    // the failed suit last (on the bench's figures 4% fewer nodes).
    suitCount = 0;
    for (int s = 0; s < 4; s++)
      if (s != failedSuit && s != play.trump) suits[suitCount++] = s;
    if (play.trump != kNotrump && play.trump != failedSuit) suits[suitCount++] = play.trump;
    suits[suitCount++] = failedSuit;
  }
  int count = 0;
  for (int i = 0; i < suitCount; i++) {
    const int s = suits[i];
    // Touching cards are one card: keep the top of the run, skip the rest. A
    // run ends above the next card below it that is in play elsewhere (in
    // another hand or already in this trick).
    Holding rest = play.hand[player][s];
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

int leadHints(const PlayState& play, const TableHit& hit, Card* hints) {
  const int player = play.trick().leader;
  int hintCount = 0;
  for (int i = 0; i < hit.hintCount; i++) {
    const int suit = (hit.hint[i] - 1) >> 4, fromTop = (hit.hint[i] - 1) & 15;
    const Holding inPlay = play.inPlay[suit];
    if (fromTop >= countOf(inPlay)) continue;
    int rank = nthHighestRank(inPlay, fromTop + 1);
    // The move list names a run of touching cards by its top card.
    const Holding mine = play.hand[player][suit];
    if (mine >> rank & 1) rank = runTopOver(mine, inPlay & ~unsigned(mine), rank);
    hints[hintCount++] = Card{std::int8_t(suit), std::int8_t(rank)};
  }
  return hintCount;
}

template <int kPlace>
void orderMoves(const PlayState& play, const LeadHistory& history, Move* list, int count,
                const Card* hints, int hintCount) {
  if constexpr (kPlace == 0)
    scoreLeads(play, history, list, count, hints, hintCount);
  else
    scoreFollows<kPlace>(play, list, count);
  sortByScore(list, count);
}

void scoreLeadsBestFirst(const PlayState& play, const LeadHistory& history, Move* list, int count) {
  scoreLeads(play, history, list, count, nullptr, 0);
  int best = 0;
  for (int i = 1; i < count; i++)
    if (list[i].score > list[best].score) best = i;
  const Move m = list[best];
  for (int j = best; j > 0; j--) list[j] = list[j - 1];
  list[0] = m;
}

void orderLeadsAfterFirst(const PlayState& play, const LeadHistory& history, Move* list, int count,
                          const Card* hints, int hintCount) {
  const Move first = list[0];
  // After a failed cash the suit's other leads wait (see kFailedSuit).
  const bool cashed = first.rank == highestRank(play.inPlay[int(first.suit)]);
  if (hintCount == 0) {
    if (cashed) demoteSuit(list + 1, count - 1, first.suit);
    sortByScore(list + 1, count - 1);
    return;
  }
  scoreLeads(play, history, list, count, hints, hintCount);
  if (cashed) demoteSuit(list, count, first.suit);
  sortByScore(list, count);
  // The card tried first stays first, whatever it scores: a card sorted in
  // front of it would never be tried.
  int j = 0;
  while (!sameCard(list[j], Card{first.suit, first.rank})) j++;
  for (; j > 0; j--) list[j] = list[j - 1];
  list[0] = first;
}

// With partner winning, the lowest card (a discard: the lowest of the suit
// that scores best, not a trump); else the cheapest card that wins and that
// no opponent still to play can beat, or failing that the cheapest that
// wins; else the lowest card or the best discard. Ties go to the first suit,
// as in the generated list.
template <int kPlace>
Move firstFollowMove(const PlayState& play) {
  const PlayState::Trick& t = play.trick();
  const int player = (t.leader + kPlace) & 3;
  const int trump = play.trump;
  const FollowSituation f = followSituation<kPlace>(play);
  const auto move = [&](int s, int rank) {
    const Holding mine = play.hand[player][s];
    const unsigned elsewhere = t.startInPlay[s] & ~unsigned(mine);
    const int top = runTopOver(mine, elsewhere, rank);
    return Move{std::int8_t(s), std::int8_t(top), std::int8_t(rank), 0};
  };
  // The run that a card heads down to its lowest touching card. (No run
  // reaches across a card of another hand or of this trick, so the lowest
  // card above such a card heads the cheapest run above it.)
  const auto lowestRun = [&](int s) { return move(s, __builtin_ctz(play.hand[player][s])); };
  const Holding follow = play.hand[player][f.leadSuit];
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
  if (!f.partnerWinning && trump != kNotrump && play.hand[player][trump]) {
    const Holding trumps = play.hand[player][trump];
    const Holding over = f.win.suit == trump ? Holding(trumps & ranksAbove(f.win.rank)) : trumps;
    if (over) {
      const Holding safe = Holding(over & ranksAbove(f.laterRuff));
      return move(trump, __builtin_ctz(safe ? safe : over));
    }
  }
  int bestSuit = -1, bestScore = -1000;
  for (int s = 0; s < 4; s++) {
    const Holding mine = play.hand[player][s];
    if (!mine) continue;
    const unsigned elsewhere = t.startInPlay[s] & ~unsigned(mine);
    const int score = discardScore(runTopOver(mine, elsewhere, __builtin_ctz(mine)), mine,
                                   longestHand(play, player, s), f.partnerWinning && s == trump);
    if (score > bestScore) {
      bestScore = score;
      bestSuit = s;
    }
  }
  return lowestRun(bestSuit);
}

template int generateMoves<0>(const PlayState&, Move*, int);
template int generateMoves<1>(const PlayState&, Move*, int);
template int generateMoves<2>(const PlayState&, Move*, int);
template int generateMoves<3>(const PlayState&, Move*, int);
template void orderMoves<0>(const PlayState&, const LeadHistory&, Move*, int, const Card*, int);
template void orderMoves<1>(const PlayState&, const LeadHistory&, Move*, int, const Card*, int);
template void orderMoves<2>(const PlayState&, const LeadHistory&, Move*, int, const Card*, int);
template void orderMoves<3>(const PlayState&, const LeadHistory&, Move*, int, const Card*, int);
template Move firstFollowMove<1>(const PlayState&);
template Move firstFollowMove<2>(const PlayState&);
template Move firstFollowMove<3>(const PlayState&);

int orderedMoves(const PlayState& play, const LeadHistory& history, int place, Move* list) {
  int count = 0;
  switch (place) {
    case 0:
      count = generateMoves<0>(play, list);
      orderMoves<0>(play, history, list, count, nullptr, 0);
      break;
    case 1:
      count = generateMoves<1>(play, list);
      orderMoves<1>(play, history, list, count, nullptr, 0);
      break;
    case 2:
      count = generateMoves<2>(play, list);
      orderMoves<2>(play, history, list, count, nullptr, 0);
      break;
    default:
      count = generateMoves<3>(play, list);
      orderMoves<3>(play, history, list, count, nullptr, 0);
      break;
  }
  return count;
}

}  // namespace engine
