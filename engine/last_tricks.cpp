// The last tricks: a plain minimax over the hands' last cards, with the
// search's rules for the ranks that decide (partition search) and for the
// cards it need not try, and none of its cut-offs, table or ordering. Where
// several cards reach the goal, the one whose result rests on the fewest
// cards is kept: the entries above then cover more positions.
#include "engine/last_tricks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Cards of suit in the trick played by the side opposing place winner's,
// and by anyone but winner (places, like the seats, alternate sides).
inline int opponentsOfSuit(const Card card[4], int winner, int suit) {
  return (card[winner ^ 1].suit == suit) + (card[winner ^ 3].suit == suit);
}
inline int othersOfSuit(const Card card[4], int winner, int suit) {
  return opponentsOfSuit(card, winner, suit) + (card[winner ^ 2].suit == suit);
}

// The place of the card that wins a trick led from place leadPlace.
inline int trickWinner(const Card card[4], int leadPlace, int trump) {
  int winner = leadPlace;
  for (int k = 1; k < 4; k++) {
    const int place = (leadPlace + k) & 3;
    if (beats(card[place], card[winner], trump)) winner = place;
  }
  return winner;
}

// The in-play cards a result rests on: those at or above the lowest rank
// that decided it, suit by suit (what a table entry keeps).
inline int cardsDeciding(const Holding inPlay[4], const DecidingRanks& r) {
  int n = 0;
  for (int s = 0; s < 4; s++) {
    // (Without a branch: no rank decided, no card kept.)
    const unsigned lowest = r.suit[s] & (0u - r.suit[s]);
    n += countOf(Holding(inPlay[s] & (0u - lowest)));
  }
  return n;
}

// North-South's tricks of the last trick, each hand playing its one card.
// Only the side that wins it counts: the winning card's rank decides when
// an opponent played to its suit.
int lastTrick(const Holding hand[4][4], int trump, int leader, DecidingRanks* ranks) {
  Card card[4];
  for (int place = 0; place < 4; place++) {
    const int player = (leader + place) & 3;
    for (int s = 0; s < 4; s++)
      if (hand[player][s])
        card[place] = Card{std::int8_t(s), std::int8_t(highestRank(hand[player][s]))};
  }
  const int winner = trickWinner(card, 0, trump);
  ranks->clear();
  const Card win = card[winner];
  if (opponentsOfSuit(card, winner, win.suit)) ranks->suit[int(win.suit)] = Holding(1u << win.rank);
  return isNorthSouth((leader + winner) & 3) ? 1 : 0;
}

// Two tricks left: each hand's two cards, by place from the leader, the
// higher first when they are of one suit.
struct TwoTricks {
  Card card[4][2];
  Holding inPlay[4];
  int trump;
  int target;
  int northSouthPlaces;  // the places of North-South, places 0 and 2 or 1 and 3: 0 or 1
};

// Both tricks played: place p played card (choice >> p & 1) to the first,
// won by place winner, and plays his other card to the second.
int bothTricks(const TwoTricks& e, unsigned choice, int winner, DecidingRanks* ranks) {
  Card first[4], second[4];
  for (int p = 0; p < 4; p++) {
    first[p] = e.card[p][choice >> p & 1];
    second[p] = e.card[p][(choice >> p & 1) ^ 1];
  }
  ranks->clear();
  const int won = (winner & 1) == e.northSouthPlaces ? 1 : 0;
  const int stillNeeded = e.target - won;
  const Card win = first[winner];
  // The winning card decided the first trick by rank when another card of
  // its suit was in it; when the second is settled whoever leads it, only
  // the side that wins counts, and then only an opponent's card of its suit
  // makes its rank decide.
  if (stillNeeded != 1) {
    if (opponentsOfSuit(first, winner, win.suit))
      ranks->suit[int(win.suit)] = Holding(1u << win.rank);
    return won + (stillNeeded > 1);
  }
  const int lastWinner = trickWinner(second, winner, e.trump);
  const Card last = second[lastWinner];
  if (opponentsOfSuit(second, lastWinner, last.suit))
    ranks->suit[int(last.suit)] |= Holding(1u << last.rank);
  if (opponentsOfSuit(first, winner, win.suit)) {
    ranks->suit[int(win.suit)] |= Holding(1u << win.rank);
  } else if (first[winner ^ 2].suit == win.suit) {
    // Only partner's card of its suit fell on it: partner might have won
    // it instead and led the last trick. Where that ends as well, the cards
    // that decide either way decide, and not which of them won.
    const int mateWinner = trickWinner(second, winner ^ 2, e.trump);
    const Card mateLast = second[mateWinner];
    if (((mateWinner ^ lastWinner) & 1) == 0) {
      if (opponentsOfSuit(second, mateWinner, mateLast.suit))
        ranks->suit[int(mateLast.suit)] |= Holding(1u << mateLast.rank);
    } else {
      ranks->suit[int(win.suit)] |= Holding(1u << win.rank);
    }
  }
  return won + ((lastWinner & 1) == e.northSouthPlaces ? 1 : 0);
}

template <int kPlace>
int firstTrick(const TwoTricks& e, unsigned choice, int winner, DecidingRanks* ranks);

// Place kPlace plays his card i to the first trick.
template <int kPlace>
inline int playFirst(const TwoTricks& e, unsigned choice, int winner, int i, DecidingRanks* ranks) {
  choice |= unsigned(i) << kPlace;
  if (kPlace > 0 && beats(e.card[kPlace][i], e.card[winner][choice >> winner & 1], e.trump))
    winner = kPlace;
  if constexpr (kPlace < 3)
    return firstTrick<kPlace + 1>(e, choice, winner, ranks);
  else
    return bothTricks(e, choice, winner, ranks);
}

// The player at place kPlace of the first trick plays each of his cards in
// turn (of the suit led when he has one) until one reaches his side's goal;
// where both do, the one that rests on fewer cards. winner: the place
// winning so far.
template <int kPlace>
int firstTrick(const TwoTricks& e, unsigned choice, int winner, DecidingRanks* ranks) {
  const Card* mine = e.card[kPlace];
  if (kPlace > 0) {
    const int led = e.card[0][choice & 1].suit;
    const bool follows0 = mine[0].suit == led, follows1 = mine[1].suit == led;
    if (follows0 != follows1) return playFirst<kPlace>(e, choice, winner, follows1, ranks);
  }
  const bool northSouthToMove = (kPlace & 1) == e.northSouthPlaces;
  DecidingRanks other;
  const int v = playFirst<kPlace>(e, choice, winner, 0, ranks);
  const bool reached = (v >= e.target) == northSouthToMove;
  if (reached) {
    std::uint64_t word;
    std::memcpy(&word, ranks->suit, sizeof word);
    if (word == 0) return v;
  }
  // Two cards of one suit, the higher tried: the lower one gets its result
  // when it touches it or both lie below every rank that decided it.
  const int suit = mine[0].suit, high = mine[0].rank, low = mine[1].rank;
  if (mine[1].suit == suit) {
    const int lowestDecided = __builtin_ctz(ranks->suit[suit] | 0x2000u);  // 13: none
    if (!(e.inPlay[suit] & ((1u << high) - (2u << low)))) {
      // Touching: the low card keeps its owner when the decided ranks reach
      // into the run.
      if (!reached && low < lowestDecided && high >= lowestDecided)
        ranks->suit[suit] |= Holding(1u << low);
      return v;
    }
    if (high < lowestDecided) return v;
  }
  const int w = playFirst<kPlace>(e, choice, winner, 1, &other);
  if ((w >= e.target) == northSouthToMove) {
    if (!reached || cardsDeciding(e.inPlay, other) < cardsDeciding(e.inPlay, *ranks)) {
      *ranks = other;
      return w;
    }
    return v;
  }
  if (reached) return v;
  // Neither reached it: North-South's best of the two bounds, on the cards
  // that decided either.
  ranks->add(other);
  return northSouthToMove ? std::max(v, w) : std::min(v, w);
}

int twoTricks(const Holding hand[4][4], int trump, int leader, int target, DecidingRanks* ranks) {
  // A side needs both tricks (North-South for target 2, else East-West to
  // keep them from one). It loses one, on the suit lengths alone, when an
  // opponent holds more trumps than the whole side: each of his takes a
  // trick unless a higher one of the side's falls on it.
  if (trump != kNotrump) {
    const int side = target == 2 ? 0 : 1;
    const int sideTrumps = countOf(hand[side][trump]) + countOf(hand[side ^ 2][trump]);
    const int opponentTrumps =
        std::max(countOf(hand[side ^ 1][trump]), countOf(hand[side ^ 3][trump]));
    if (opponentTrumps > sideTrumps) {
      ranks->clear();
      return 1;
    }
    // Or when an opponent holds the top trump.
    const Holding trumps =
        Holding(hand[0][trump] | hand[1][trump] | hand[2][trump] | hand[3][trump]);
    if (trumps) {
      const Holding top = Holding(1u << highestRank(trumps));
      if ((hand[side ^ 1][trump] | hand[side ^ 3][trump]) & top) {
        ranks->clear();
        ranks->suit[trump] = top;
        return 1;
      }
    }
  }
  TwoTricks e;
  std::uint64_t inPlay = 0;
  for (int place = 0; place < 4; place++) {
    std::uint64_t cards;
    std::memcpy(&cards, hand[(leader + place) & 3], sizeof cards);
    inPlay |= cards;
    const int high = 63 - __builtin_clzll(cards), low = __builtin_ctzll(cards);
    e.card[place][0] = Card{std::int8_t(high >> 4), std::int8_t(high & 15)};
    e.card[place][1] = Card{std::int8_t(low >> 4), std::int8_t(low & 15)};
  }
  std::memcpy(e.inPlay, &inPlay, sizeof e.inPlay);
  e.trump = trump;
  e.target = target;
  e.northSouthPlaces = leader & 1;
  return firstTrick<0>(e, 0, 0, ranks);
}

}  // namespace

int lastTricks(const PlayState& play, int target, DecidingRanks* ranks) {
  const int leader = play.trick().leader;
  if (play.tricksLeft() == 1) return lastTrick(play.hand, play.trump, leader, ranks);
  return twoTricks(play.hand, play.trump, leader, target, ranks);
}

}  // namespace engine
