// The engine's entries: exact trick counts by zero-window questions, every
// card's value against the best score, and the table of a full deal.
#include <algorithm>

#include "engine/estimates.h"
#include "engine/move_order.h"
#include "engine/search.h"

namespace engine {

namespace {

int cardIndexOf(int suit, int rank) { return suit * 13 + 12 - rank; }

// The best card reported, by a fixed rule so that the same position always
// shows the same card whatever the table held (the search's own first best
// card depends on it): a plain card before a trump (as solver.cgi shows),
// the suits in the order spades, hearts, diamonds, clubs, and the lowest
// card of the first suit that holds one of the best value.
int shownBestCard(const std::array<int, 52>& cardValue, int best, int trumps) {
  for (const bool trumpSuit : {false, true})
    for (int suit = 0; suit < 4; suit++) {
      if ((suit == trumps) != trumpSuit) continue;
      for (int rank = 0; rank < 13; rank++)
        if (cardValue[cardIndexOf(suit, rank)] == best) return cardIndexOf(suit, rank);
    }
  return -1;
}

}  // namespace

Solver::Solver(std::size_t tableBytes) : searcher_(new Searcher(tableBytes)) {}
Solver::~Solver() { delete searcher_; }

void Solver::setStopFlag(const std::atomic<bool>* stop) { searcher_->stopFlag = stop; }

std::uint64_t Solver::nodes() const { return searcher_->nodes; }

namespace {

// North-South's exact tricks at the current node, asking "at least t?" from
// a first guess and stepping one trick at a time until the bounds meet.
int exactTricks(Searcher& s, int place, int lower, int upper, int guess) {
  DecidingRanks ranks;
  while (lower < upper && !s.stopped) {
    const int target = std::clamp(guess, lower + 1, upper);
    const int value = s.searchAt(place, target, &ranks);
    if (value >= target) {
      lower = std::min(value, upper);
      guess = lower + 1;
    } else {
      upper = std::max(value, lower);
      guess = upper;
    }
  }
  return lower;
}

// The cards of the mover that touch card (suit, rank): the run it heads.
Holding runOf(const PlayState& play, int player, int suit, int rank) {
  const Holding live = play.trick().startInPlay[suit];
  Holding run = Holding(1u << rank);
  for (int r = rank - 1; r >= 0; r--) {
    if (!(live >> r & 1)) continue;
    if (!(play.hand[player][suit] >> r & 1)) break;
    run |= Holding(1u << r);
  }
  return run;
}

int tricksInPlay(const int cards[52], int mover) {
  int n = 0;
  for (int i = 0; i < 52; i++) n += cards[i] == mover + 1;
  return n;
}

}  // namespace

int Solver::tricks(const int cards[52], Strain strainName, Seat moverSeat) {
  // The search's own plain indices from here on.
  const int strain = notation::index(strainName), mover = notation::index(moverSeat);
  Searcher& s = *searcher_;
  s.keepTableFor(cards, strain);
  const int place = s.setPosition(cards, strain, mover);
  const int total = tricksInPlay(cards, mover);
  const int ns = exactTricks(s, place, 0, total, (total + 1) / 2);
  return isNorthSouth(mover) ? ns : total - ns;
}

Figures Solver::figures(const int cards[52], Strain strainName, Seat moverSeat) {
  const int strain = notation::index(strainName), mover = notation::index(moverSeat);
  Searcher& s = *searcher_;
  Figures f;
  f.cardValue.fill(-1);
  const std::uint64_t nodesBefore = s.nodes;
  s.keepTableFor(cards, strain);
  const int place = s.setPosition(cards, strain, mover);
  const int total = tricksInPlay(cards, mover);
  const bool moverNS = isNorthSouth(mover);

  // The position's value first: every card is then one question against it.
  // At the first trick the first guess is the estimate of a full deal (1%
  // fewer nodes over every strain and player than half the tricks); later
  // on, half of them.
  const int guess = total == 13 ? guessedTricks(sideStrength(cards, strainName)) : (total + 1) / 2;
  const int ns = exactTricks(s, place, 0, total, guess);
  const int best = moverNS ? ns : total - ns;
  f.ns = ns;
  f.ew = total - ns;

  Move list[13];
  const int count = orderedMoves(s.play, s.leadHistory, place, list);
  for (int i = 0; i < count && !s.stopped; i++) {
    const Move m = list[i];
    // The mover's side takes value tricks with this card; find it from the
    // best score down.
    int value = best;
    while (value > 0) {
      const int nsTarget = moverNS ? value : total - value + 1;
      DecidingRanks ranks;
      const bool reached = s.tryMoveAt(place, m, nsTarget, &ranks) >= nsTarget;
      if (reached == moverNS) break;  // the mover's side keeps at least value
      value--;
    }
    const Holding run = runOf(s.play, mover, m.suit, m.rank);
    for (int r = 0; r < 13; r++)
      if (run >> r & 1) f.cardValue[cardIndexOf(m.suit, r)] = value;
  }
  if (!s.stopped) f.best = shownBestCard(f.cardValue, best, strain);
  f.nodes = s.nodes - nodesBefore;
  f.stopped = s.stopped;
  return f;
}

TableColumn Solver::tableColumn(const int cards[52], Strain strain) {
  Searcher& s = *searcher_;
  TableColumn column;
  const std::uint64_t nodesBefore = s.nodes;
  s.stopped = false;  // a stop belongs to the call it ended
  s.keepTableFor(cards, notation::index(strain));
  // A column starts from an empty table: another strain's entries share
  // little with this one's (only positions without trumps), and they would
  // spread the entries in use over more memory than the caches hold.
  s.table.clear();
  // The lead history of the deal's other columns still helps order the
  // leads (more than a fresh one would), but less than this column's own
  // cuts: halved, 0.1-1.1% fewer nodes over 320 random deals than kept whole.
  s.leadHistory.halve();
  // The first search has the weakest hand (by high-card points) on lead:
  // 0.8-1.8% fewer nodes over 320 random deals than the weaker side
  // declaring first. Which declarer goes first moves a column's nodes by up
  // to 10% either way, with no cheaper sign of the best. Each later search
  // starts from a result already known: partner's, or the complement of the
  // first declarer's for his left-hand opponent.
  const SideStrength side = sideStrength(cards, strain);
  const int first = (weakestHand(cards) + 3) & 3;
  const int order[4] = {first, first ^ 2, first ^ 1, first ^ 3};
  const int seededBy[4] = {-1, first, first, first ^ 1};
  int nsTricks[4] = {7, 7, 7, 7};
  for (int step = 0; step < 4 && !s.stopped; step++) {
    const int declarer = order[step];
    s.setPosition(cards, notation::index(strain), (declarer + 1) & 3);
    // Partner's result is taken as it stands; from the estimate or the
    // opponents' complement the first question asks one trick more (0.7%
    // fewer nodes over random deals than asking for the trick count itself).
    const int expected = step == 0 ? guessedTricks(side) : nsTricks[seededBy[step]];
    const int guess = step == 0 || step == 2 ? expected + 1 : expected;
    nsTricks[declarer] = exactTricks(s, 0, 0, 13, guess);
    column.tricks(notation::declarerAt(declarer)) =
        isNorthSouth(declarer) ? nsTricks[declarer] : 13 - nsTricks[declarer];
  }
  column.nodes = s.nodes - nodesBefore;
  column.stopped = s.stopped;
  return column;
}

TrickTable Solver::table(const int cards[52]) {
  TrickTable result;
  for (int i = 0; i < notation::kStrains && !result.stopped; i++) {
    const Strain strain = notation::strainAt(i);
    const TableColumn column = tableColumn(cards, strain);
    for (int declarer = 0; declarer < notation::kSeats; declarer++) {
      const Declarer seat = notation::declarerAt(declarer);
      result.tricks(seat, strain) = column.tricks(seat);
    }
    result.nodes += column.nodes;
    result.stopped = column.stopped;
  }
  return result;
}

}  // namespace engine
