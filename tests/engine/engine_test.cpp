// The fast engine against the specified solver, the reference minimax and
// the independently computed known positions: trick counts and every figure.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bridge/position.h"
#include "cgi/frontend.h"
#include "engine/par.h"
#include "engine/play_analysis.h"
#include "engine/simulation.h"
#include "support/cards.h"
#include "support/cgi_runner.h"
#include "support/deals.h"
#include "support/fixtures.h"
#include "support/known_positions.h"
#include "support/reference.h"
#include "support/report.h"

namespace {

// Seats and strains are typed: plain ints, or a seat and a strain swapped, do
// not compile.
using FiguresCall = decltype(&engine::Solver::figures);
static_assert(
    std::is_invocable_v<FiguresCall, engine::Solver&, const int*, engine::Strain, engine::Seat>);
static_assert(!std::is_invocable_v<FiguresCall, engine::Solver&, const int*, int, int>);
static_assert(
    !std::is_invocable_v<FiguresCall, engine::Solver&, const int*, engine::Seat, engine::Strain>);
static_assert(!std::is_invocable_v<decltype(&engine::par), const engine::TrickTable&, int,
                                   engine::Vulnerability>);

// A declarer and the player on lead or to move are different types: neither
// passes for the other, and the opening leader is worked out, not assumed.
using notation::Declarer;
using notation::Seat;
static_assert(
    !std::is_invocable_v<FiguresCall, engine::Solver&, const int*, engine::Strain, Declarer>);
static_assert(!std::is_convertible_v<Seat, Declarer> && !std::is_convertible_v<Declarer, Seat>);
static_assert(!std::is_assignable_v<Declarer&, Seat>);  // Contract::declarer
static_assert(std::is_same_v<decltype(notation::openingLeader(Declarer(Seat::kWest))), Seat> &&
              notation::openingLeader(Declarer(Seat::kWest)) == Seat::kNorth);
template <typename Leader>
constexpr bool kAnalysesPlayLedBy =
    std::is_invocable_v<decltype(&engine::analysePlay), engine::Solver&, const engine::DealCards&,
                        const notation::Contract&, Leader, const std::vector<std::array<int, 4>>&,
                        const std::function<bool()>&>;
static_assert(kAnalysesPlayLedBy<Seat> && !kAnalysesPlayLedBy<Declarer>);
// Whether rows.tricks(row, ...) compiles, for the table classes' overloads.
template <typename Rows, typename Row, typename = void>
struct TakesRow : std::false_type {};
template <typename Row>
struct TakesRow<engine::TrickTable, Row,
                std::void_t<decltype(std::declval<const engine::TrickTable&>().tricks(
                    std::declval<Row>(), engine::Strain::kSpades))>> : std::true_type {};
template <typename Row>
struct TakesRow<
    engine::TableColumn, Row,
    std::void_t<decltype(std::declval<const engine::TableColumn&>().tricks(std::declval<Row>()))>>
    : std::true_type {};
template <typename Row>
struct TakesRow<engine::TableSummary, Row,
                std::void_t<decltype(std::declval<const engine::TableSummary&>().count(
                    std::declval<Row>(), engine::Strain::kSpades, 0))>> : std::true_type {};
static_assert(TakesRow<engine::TrickTable, Declarer>::value &&
              !TakesRow<engine::TrickTable, Seat>::value);
static_assert(TakesRow<engine::TableColumn, Declarer>::value &&
              !TakesRow<engine::TableColumn, Seat>::value);
static_assert(TakesRow<engine::TableSummary, Declarer>::value &&
              !TakesRow<engine::TableSummary, Seat>::value);

using notation::seatAt;
using notation::strainAt;

// Figures in the report's "xy=n," form, in card-index order.
std::string figureText(const int* value) { return support::figureList(value); }
std::string figureText(const engine::Figures& f) { return support::figureList(f.cardValue.data()); }

// The engine's answer checked for consistency with itself: the best card has
// the best figure, the mover's figures never exceed it, and the two sides'
// tricks add up to the tricks left.
void expectCoherent(const engine::Figures& f, int mover, int tricksLeft) {
  EXPECT_FALSE(f.stopped);
  EXPECT_EQ(f.ns + f.ew, tricksLeft);
  const int moverTricks = mover % 2 == 0 ? f.ns : f.ew;
  ASSERT_GE(f.best, 0);
  EXPECT_EQ(f.cardValue[f.best], moverTricks);
  for (int v : f.cardValue) EXPECT_LE(v, moverTricks);
}

// Endings of every size with 0-3 table cards, in every strain: the engine
// equals the specified solver, report figure for figure.
TEST(EngineEndings, MatchSpecifiedSolver) {
  ensureTables();
  engine::Solver solver(std::size_t(8) << 20);
  std::mt19937 rng(20261221);
  int checked = 0;
  for (int cardsPerHand = 1; cardsPerHand <= 8; cardsPerHand++)
    for (int tableCards = 0; tableCards <= 3; tableCards++)
      for (int i = 0; i < (cardsPerHand <= 5 ? 25 : 8); i++) {
        const int trump = i % 5, mover = deals::below(rng, 4);
        const deals::Deal deal = deals::randomEnding(rng, cardsPerHand, trump, tableCards, mover);
        const std::string body = deals::requestBody(deal);
        SCOPED_TRACE(body);
        int cards[52];
        ASSERT_TRUE(solveWithEstimates(body.c_str() + 2, cards));
        const engine::Figures f = solver.figures(deal.cards.data(), strainAt(trump), seatAt(mover));
        EXPECT_EQ(f.ns, Position::tricksNS);
        EXPECT_EQ(f.ew, Position::tricksEW);
        EXPECT_EQ(figureText(f), figureText(Position::estimation));
        expectCoherent(f, mover, cardsPerHand);
        EXPECT_EQ(solver.tricks(deal.cards.data(), strainAt(trump), seatAt(mover)),
                  mover % 2 == 0 ? f.ns : f.ew);
        checked++;
      }
  EXPECT_EQ(checked, 5 * 4 * 25 + 3 * 4 * 8);
}

// Small endings against the plain minimax of the tests, which shares no code
// with either solver.
TEST(EngineEndings, MatchReferenceMinimax) {
  engine::Solver solver(std::size_t(4) << 20);
  std::mt19937 rng(77);
  for (int cardsPerHand = 1; cardsPerHand <= 4; cardsPerHand++)
    for (int tableCards = 0; tableCards <= 3; tableCards++)
      for (int i = 0; i < 20; i++) {
        const int trump = i % 5, mover = deals::below(rng, 4);
        const deals::Deal deal = deals::randomEnding(rng, cardsPerHand, trump, tableCards, mover);
        SCOPED_TRACE(deals::requestBody(deal));
        const reference::Result expected = reference::solve(deal.cards.data(), trump, mover);
        const engine::Figures f = solver.figures(deal.cards.data(), strainAt(trump), seatAt(mover));
        EXPECT_EQ(mover % 2 == 0 ? f.ns : f.ew, expected.tricks);
        EXPECT_EQ(figureText(f), figureText(expected.cardValue.data()));
      }
}

// An ending given hand by hand.
struct HandMadeEnding {
  const char* hands[4];  // N, E, S, W
  int trump, mover;
};

// The engine's result, every card's figure and its trick count against the
// reference minimax's.
void expectReferenceAnswers(engine::Solver& solver, const HandMadeEnding& c) {
  int cards[52] = {};
  for (int p = 0; p < 4; p++) place(cards, p + 1, c.hands[p]);
  SCOPED_TRACE(deals::requestBody(cards, c.trump, c.mover));
  const reference::Result expected = reference::solve(cards, c.trump, c.mover);
  const engine::Figures f = solver.figures(cards, strainAt(c.trump), seatAt(c.mover));
  EXPECT_EQ(c.mover % 2 == 0 ? f.ns : f.ew, expected.tricks);
  EXPECT_EQ(figureText(f), figureText(expected.cardValue.data()));
  EXPECT_EQ(solver.tricks(cards, strainAt(c.trump), seatAt(c.mover)), expected.tricks);
}

// A side that needs every trick but holds more cards of suits whose top card
// an opponent holds than tricks are left must lead one of them and lose a
// trick; with a trump of its own it might ruff instead. Hand-made endings on
// both sides of that rule, against the reference minimax.
TEST(EngineEndings, SideThatMustLeadIntoTheOpponentsTopCards) {
  const HandMadeEnding cases[] = {
      // notrump, four spades in three tricks, East's ace over them
      {{"KQ.A..", "A.2.2.", "JT..A.", ".3.3.2"}, 4, 0},
      // three spades and three diamonds in four tricks, both tops with East-West
      {{"KQ..QJ.", "A.2.A.2", "J..T9.A", ".43.8.3"}, 4, 0},
      // exactly as many such cards as tricks: the rule does not apply; South
      // throws his spades while North cashes everything
      {{"K.AK..", "A.32..", "Q..AK.", "..32.2"}, 4, 0},
      {{".AKQ..", "A.32..", "432...", "..432."}, 4, 0},
      // hearts trumps, North-South without trumps: as in notrump
      {{"KQ..A.", "A.2..4", "JT..K.", ".3..32"}, 1, 0},
      // hearts trumps, North holds one: no shortcut, the search decides
      {{"KQ.2..", "A...32", "JT..A.", "..32.4"}, 1, 0},
      {{"KQ3.2..", "A...432", "JT..A2.", "..543.5"}, 1, 2},
      // East-West on lead needing every trick
      {{"A.2.2.", "KQ.A..", ".3.3.2", "JT..A."}, 4, 1},
  };
  engine::Solver solver(std::size_t(1) << 20);
  for (const HandMadeEnding& c : cases) expectReferenceAnswers(solver, c);
}

// Figures decide every lead at every target down from the best: leads where
// the second or the fourth hand is sure to win the trick (top card, or a ruff
// while third hand follows) and tricks more after it, and leads where those
// tricks are not sure (a ruff, trumps that fall together, third hand's card).
TEST(EngineEndings, OpponentsSureOfThisTrickAndMore) {
  const HandMadeEnding cases[] = {
      // notrump: East's heart ace, West's heart ace over South's king
      {{"AK.2..", "Q.A.2.", "J.K.A.", "3.3.3."}, 4, 0},
      {{"AK.2..", "Q.3.2.", "J.K.A.", "3.A.3."}, 4, 0},
      // hearts trumps: South ruffs East's diamond ace; East ruffs a club
      {{"A..2.K", "2..A.2", "K.A..A", "3..3.3"}, 1, 0},
      {{"A...KQ", "2.2.2.", "K...AJ", "3..3.3"}, 1, 0},
      // East-West on lead
      {{"3.3.3.", "AK.2..", "Q.A.2.", "J.K.A."}, 4, 1},
      // the side keeps every trick: the king led over East's jack, South's
      // ace over East's queen, South overruffing East
      {{"A.KQ..", "2.J.2.", "K.2.A.", "3.3.3."}, 4, 0},
      {{"AK.2..", "Q.Q.2.", "J.A.A.", "3.3.3."}, 4, 0},
      {{"A...KQ", "2.2.2.", "K.A.A.", "3..3.3"}, 1, 0},
      // a trick more for East-West: East's diamond ace, West's top trump; not
      // East's diamond ace when North can ruff it
      {{"AK.2..", "Q.A.A.", "J.K.2.", "3.3.3."}, 4, 0},
      {{"K.2.A.", "2.A.2.", "Q.K.K.", "A.3.3."}, 0, 0},
      {{"AK.2..", "2.A.A.", ".K.2.2", "3.3.3."}, 0, 0},
      // nor when West wins and East's ace has no way in; nor the trump that
      // wins this trick counted again
      {{"AK.2..", "2.3.A.", "QJ...2", "43.A.."}, 4, 0},
      {{"2.A.A.", "A.2.2.", "K.K.K.", "3.3.3."}, 0, 0},
      // East's second top heart; his diamond ace that North must follow; not
      // when North or South, out of diamonds (or of hearts after this trick),
      // can ruff
      {{"AK.2..", ".AK.2.", "QJ..A.", "3.3.3."}, 4, 0},
      {{"A.2.K.", ".A.A.2", "K.K.2.", "3.3.3."}, 0, 0},
      {{"A.2..K", ".A.A.2", "K.K.2.", "3.3.3."}, 0, 0},
      {{".2..KQ", ".A.A.2", "KQ.K..", "3..32."}, 0, 0},
      {{".2.KQ.", ".AK.2.", "AK.3..", "32..3."}, 0, 0},
      // East's spade ace wins and his three crosses to West's spade king;
      // not when West's king is bare (it falls now) or East's ace is
      {{"2.AKQ..", "A3..2.2", "5.2.A.A", "K4.3.3."}, 4, 0},
      {{"2.AKQ..", "A3..2.2", "54.2.A.", "K.3.3.4"}, 4, 0},
      {{"2.AKQ..", "A.4.2.2", "53.2.A.", "K4.3.3."}, 4, 0},
      // hearts trumps: South, out of spades after this trick, ruffs the
      // crossing
      {{"32.A.K.", "A4..2.2", "6.KQ.A.", "K5..3.3"}, 1, 0},
      // East crosses to West's diamond ace; not without a diamond; without
      // trumps West then cashes his diamond king (not the ace again, nor his
      // spade four)
      {{"AK.2..2", "2.A.2.3", "3.3.Q.4", "4.4.AK."}, 4, 0},
      {{"4.4.AK.", "AK.2..2", "2.A.2.3", "3.3.Q.4"}, 4, 1},
      {{"AK.2..", "2.A.2.", "QJ.K..", "3.3.A."}, 4, 0},
      {{"AK.2..", "2.A..2", "Q.K..3", "3.3.A."}, 4, 0},
      // two tricks more: East's aces; East's two top trumps, but not the ace
      // and king of trumps in two hands, which fall together
      {{"AKQ.2..", "2.A.A.A", "J.K.K.K", "3.3.3.3"}, 4, 0},
      {{"QJ.2.A.", "AK.A..2", "3.K.K.K", "4.3.3.3"}, 0, 0},
      {{"QJ.2.A.", "A.A.2.2", ".K.K.KQ", "K.3.3.3"}, 0, 0},
      // nor East's diamond ace and king with trumps: the second one is ruffed
      {{"Q.2.2.A", ".A.AK.2", "K.K.Q.K", ".3.3.43"}, 0, 0},
      // with trumps East's diamond ace and king count as one trick more:
      // when every hand holding a trump follows twice, and when North, South
      // or West is short of diamonds
      {{"K.2.32.", ".A.AK.2", "Q.3.54.", "A.4.76."}, 0, 0},
      {{"K.2.3.3", ".A.AK.2", "Q.3.54.", "4.4.76."}, 0, 0},
      {{"K.2.32.", ".A.AK.2", "Q.3.5.4", "A.4.76."}, 0, 0},
      {{"K.2.32.", ".A.AK.2", "Q.3.54.", "A.4.7.6"}, 0, 0},
  };
  engine::Solver solver(std::size_t(1) << 20);
  for (const HandMadeEnding& c : cases) expectReferenceAnswers(solver, c);
}

// Whatever the leader leads, an opponent wins it with the suit's top card;
// without trumps in play that opponent then cashes his top cards of the other
// suits and his next ones of the suit led (not the card that won, not a card
// below one of the leader's side), and may cross to partner's top cards.
// Endings on both sides, against the reference minimax.
TEST(EngineEndings, OpponentsCashAfterWinningTheLead) {
  const HandMadeEnding cases[] = {
      // East wins every lead and cashes his other aces
      {{"2.2.2.", "A.A.A.", "3.3.3.", "4.4.4."}, 4, 0},
      // East's spade king after the ace
      {{"32.2..", "AK.A..", "5.3.2.", "4.4..2"}, 4, 0},
      // two tricks only: East's ace counted once, not his queen under
      // South's king, nor his diamond three
      {{"32..2.", "AQ..A.", "K5.3..", "4.4.4."}, 4, 0},
      {{"32.2..", "A.A.3.", "5.3.K.", "4.4.4."}, 4, 0},
      // East crosses to West's diamond ace; West's diamond king then counts,
      // not the ace again, and not West's diamonds when East has none
      {{"432.2..", "A.A.2.2", "65..T.3", "..AKQJ."}, 4, 0},
      {{"432.2..", "A.A.32.", "5..KQ.3", "..AJ98."}, 4, 0},
      {{"32.2..", "AQ.A..", "K5.3..", "..AK.A"}, 4, 0},
      // a diamond lead is won by West, who has nothing more
      {{"2.2.2.", "AK.A..", "3.3.3.", "4.4.4."}, 4, 0},
      // South's diamond ace: the rule does not apply
      {{"2.2.2.", "A.A.3.", "3.3.A.", "4.4.4."}, 4, 0},
      // clubs trumps, none left in play: as in notrump; hearts trumps with
      // trumps in play: South ruffs East's spade king
      {{"32..2.", "AQ..A.", "K5.3..", "4.4.4."}, 3, 0},
      {{"432..2.", "AKQ.3..", "5.A2.3.", "6..4.54"}, 1, 0},
      // East-West on lead
      {{"4.4.4.", "32..2.", "AQ..A.", "K5.3.."}, 4, 1},
      {{"4.4.4.", "32.2..", "A.A.3.", "5.3.K."}, 4, 1},
  };
  engine::Solver solver(std::size_t(1) << 20);
  for (const HandMadeEnding& c : cases) expectReferenceAnswers(solver, c);
}

// A side's top trumps in both hands each take a trick when one hand has
// other trumps to play under the other's; two bare top trumps may fall
// together. Hearts trumps, against the reference minimax.
TEST(EngineEndings, TopTrumpsInBothHands) {
  const HandMadeEnding cases[] = {
      // East's bare ace and West's bare king fall together under North's queen
      {{".QJ.A.", ".A.2.2", ".T.KQ.", ".K.3.3"}, 1, 0},
      // West's small trump plays under East's ace
      {{".QJ.A.", ".A.2.2", ".T.KQ.", ".K3..3"}, 1, 0},
      {{".QJ.A.", ".A2..2", ".T.KQ.", ".K.3.3"}, 1, 0},
      // North-South's own: North's bare ace, South's king with or without a
      // small one
      {{".A.AK.", ".QJ.2.", ".K2.Q.", ".T.3.3"}, 1, 0},
      {{".A.AK.", ".QJ.2.", ".K.QJ.", ".T.3.3"}, 1, 0},
  };
  engine::Solver solver(std::size_t(1) << 20);
  for (const HandMadeEnding& c : cases) expectReferenceAnswers(solver, c);
}

// With trumps above all the opponents' and at least as many as either holds,
// the leader draws their trumps and then cashes his winners as in notrump;
// not with too few top trumps, nor with partner's trump in between.
TEST(EngineEndings, LeaderDrawsTrumpsThenCashes) {
  const HandMadeEnding cases[] = {
      {{"AK.AKQ..", "QJ.32.6.", "..5432.2", "T.JT9..3"}, 0, 0},
      {{"AK.AKQ..", "QJT.32..", "..5432.2", ".JT9.6.3"}, 0, 0},
      {{"AQ.AKQ..", "KJ.32.6.", "..5432.2", "T.JT9..3"}, 0, 0},
      {{"AJ.AKQ..", "QT.32.2.", "K..543.2", "9.JT9..3"}, 0, 0},
      // East-West on lead, North-South to draw next
      {{"QJ.32.6.", "AK.AKQ..", "T.JT9..3", "..5432.2"}, 0, 1},
  };
  engine::Solver solver(std::size_t(1) << 20);
  for (const HandMadeEnding& c : cases) expectReferenceAnswers(solver, c);
}

// One engine reused across strains and sizes keeps its table while the
// positions are of one deal (and forgets it for another deal): answers must
// not depend on what it solved before. Solve a sequence twice, in two orders,
// on two solvers: endings of one deal (each hand's lowest cards), then
// endings of other deals.
TEST(EngineEndings, AnswersDoNotDependOnHistory) {
  std::mt19937 rng(5);
  std::vector<deals::Deal> positions;
  const deals::Deal base = deals::randomFullDeal(rng, 0, 0);
  for (int i = 0; i < 30; i++) {
    deals::Deal ending = base;
    const int size = 3 + i % 6;
    int kept[4] = {0, 0, 0, 0};
    for (int card = 0; card < 52; card++) {
      const int player = base.cards[card] - 1;
      if (kept[player] < size)
        kept[player]++;
      else
        ending.cards[card] = 0;
    }
    ending.trump = i % 5;
    ending.mover = i % 4;
    positions.push_back(ending);
  }
  for (int i = 0; i < 30; i++)
    positions.push_back(deals::randomEnding(rng, 3 + i % 5, i % 5, i % 4, deals::below(rng, 4)));
  engine::Solver forward(std::size_t(1) << 20), backward(std::size_t(64) << 10);
  std::vector<std::string> first(positions.size()), second(positions.size());
  for (size_t i = 0; i < positions.size(); i++) {
    const deals::Deal& d = positions[i];
    first[i] = figureText(forward.figures(d.cards.data(), strainAt(d.trump), seatAt(d.mover)));
  }
  for (size_t i = positions.size(); i-- > 0;) {
    const deals::Deal& d = positions[i];
    second[i] = figureText(backward.figures(d.cards.data(), strainAt(d.trump), seatAt(d.mover)));
  }
  for (size_t i = 0; i < positions.size(); i++)
    EXPECT_EQ(first[i], second[i]) << deals::requestBody(positions[i]);
}

// The best card shown is one fixed card of the equal best ones, whatever the
// engine's table held: the same through one solver again and again and
// through fresh ones, by the rule a plain card before a trump, spades to
// clubs, the lowest of the first suit holding one.
TEST(EngineBest, OneCardOfTheEqualBestWhateverTheTableHeld) {
  std::vector<std::string> bodies = {
      // Five hearts are worth 6 here; the search's first best card was 2h or
      // 7h by what the table held.
      "xx404412123421232331214211434123334314124324434432321112"};
  std::mt19937 rng(12);
  for (int i = 0; i < 40; i++)
    bodies.push_back(deals::requestBody(
        deals::randomEnding(rng, 4 + i % 6, i % 5, i % 3, deals::below(rng, 4))));
  engine::Solver shared;
  for (const std::string& b : bodies) {
    SCOPED_TRACE(b);
    int cards[52];
    for (int c = 0; c < 52; c++) cards[c] = b[4 + c] - '0';
    const int trumps = b[2] - '0', mover = b[3] - '0';
    const engine::Figures fresh = engine::Solver().figures(cards, strainAt(trumps), seatAt(mover));
    expectCoherent(fresh, mover, fresh.ns + fresh.ew);
    for (int again = 0; again < 2; again++)
      EXPECT_EQ(shared.figures(cards, strainAt(trumps), seatAt(mover)).best, fresh.best);
    const int value = fresh.cardValue[fresh.best], suit = fresh.best / 13;
    for (int card = 0; card < 52; card++) {
      if (fresh.cardValue[card] != value || card == fresh.best) continue;
      const bool trumpFirst = suit == trumps && card / 13 != trumps;
      const bool before = (card / 13 == trumps) == (suit == trumps) &&
                          (card / 13 < suit || (card / 13 == suit && card > fresh.best));
      EXPECT_FALSE(trumpFirst || before)
          << notation::cardName(card) << " before " << notation::cardName(fresh.best);
    }
  }
}

// Every known position, on all cores, one engine per thread.
TEST(EngineKnownPositions, TricksAndEveryFigure) {
  const std::vector<support::KnownPosition> positions = support::loadKnownPositions();
  ASSERT_GT(positions.size(), 200u);
  std::vector<std::string> got(positions.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    engine::Solver solver;
    for (size_t i; (i = next.fetch_add(1)) < positions.size();) {
      const std::string& b = positions[i].body;
      int cards[52];
      for (int c = 0; c < 52; c++) cards[c] = b[4 + c] - '0';
      const engine::Figures f = solver.figures(cards, strainAt(b[2] - '0'), seatAt(b[3] - '0'));
      got[i] = std::to_string(f.ns) + "/" + std::to_string(f.ew) + " " + figureText(f);
    }
  };
  std::vector<std::thread> pool;
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < threads; t++) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  for (size_t i = 0; i < positions.size(); i++) {
    const support::KnownPosition& p = positions[i];
    EXPECT_EQ(got[i], std::to_string(p.ns) + "/" + std::to_string(p.ew) + " " + p.figureList())
        << "line " << p.line << ": " << p.body;
  }
}

// Many threads at once on the same positions: every thread gets the answers
// one thread alone gets (run under ThreadSanitizer by the test command).
TEST(EngineThreads, ManySolversAtOnceAgree) {
  std::mt19937 rng(99);
  std::vector<deals::Deal> positions;
  for (int i = 0; i < 24; i++)
    positions.push_back(deals::randomEnding(rng, 4 + i % 4, i % 5, i % 4, deals::below(rng, 4)));
  std::vector<std::string> alone(positions.size());
  {
    engine::Solver solver(std::size_t(1) << 20);
    for (size_t i = 0; i < positions.size(); i++)
      alone[i] = figureText(solver.figures(positions[i].cards.data(), strainAt(positions[i].trump),
                                           seatAt(positions[i].mover)));
  }
  constexpr int kThreads = 12;
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; t++)
    pool.emplace_back([&, t] {
      engine::Solver solver(std::size_t(1) << 20);
      // Each thread starts at a different position, so their tables differ.
      for (size_t k = 0; k < positions.size(); k++) {
        const size_t i = (k + size_t(t) * 5) % positions.size();
        got[t].resize(positions.size());
        got[t][i] = figureText(solver.figures(
            positions[i].cards.data(), strainAt(positions[i].trump), seatAt(positions[i].mover)));
      }
    });
  for (std::thread& t : pool) t.join();
  for (int t = 0; t < kThreads; t++)
    for (size_t i = 0; i < positions.size(); i++)
      EXPECT_EQ(got[t][i], alone[i]) << "thread " << t << ": " << deals::requestBody(positions[i]);
}

// A raised stop flag ends a search at once and says so.
TEST(EngineStop, RaisedFlagStopsAndIsReported) {
  std::mt19937 rng(3);
  const deals::Deal deal = deals::randomFullDeal(rng, 4, 0);
  engine::Solver solver;
  std::atomic<bool> stop{true};
  solver.setStopFlag(&stop);
  EXPECT_TRUE(solver.table(deal.cards.data()).stopped);
  EXPECT_TRUE(solver.figures(deal.cards.data(), strainAt(deal.trump), seatAt(deal.mover)).stopped);
  EXPECT_TRUE(solver.table(deal.cards.data()).stopped);
  stop = false;
  // The next calls answer in full, whichever entry the stopped call was.
  const engine::TrickTable t = solver.table(deal.cards.data());
  EXPECT_FALSE(t.stopped);
  EXPECT_EQ(t.tricks(notation::Declarer(notation::Seat::kNorth), strainAt(deal.trump)) +
                t.tricks(notation::Declarer(notation::Seat::kEast), strainAt(deal.trump)),
            13);
  const engine::Figures f =
      solver.figures(deal.cards.data(), strainAt(deal.trump), seatAt(deal.mover));
  EXPECT_FALSE(f.stopped);
  expectCoherent(f, deal.mover, 13);
}

// A table too small for the search still gives exact answers (it starts
// afresh when full).
TEST(EngineMemory, TinyTableStaysExact) {
  ensureTables();
  std::mt19937 rng(8);
  engine::Solver tiny(0);
  for (int i = 0; i < 12; i++) {
    const deals::Deal deal = deals::randomEnding(rng, 7, i % 5, i % 4, deals::below(rng, 4));
    const std::string body = deals::requestBody(deal);
    SCOPED_TRACE(body);
    int cards[52];
    ASSERT_TRUE(solveWithEstimates(body.c_str() + 2, cards));
    EXPECT_EQ(figureText(tiny.figures(deal.cards.data(), strainAt(deal.trump), seatAt(deal.mover))),
              figureText(Position::estimation));
  }
}

}  // namespace

namespace {

// Mid-play full deals (one to three cards on the table) and positions a few
// tricks in, against the specified solver run as a CGI process each, all at
// once.
TEST(EngineFullDeals, MidPlayMatchSpecifiedSolver) {
  std::mt19937 rng(4242);
  std::vector<deals::Deal> positions;
  for (int i = 0; i < 8; i++) {
    const int cardsPerHand = i < 4 ? 13 : 10 + i % 3;
    positions.push_back(deals::randomEnding(rng, cardsPerHand, i % 5, i < 4 ? 1 + i % 3 : i % 4,
                                            deals::below(rng, 4)));
  }
  std::vector<std::future<CgiResult>> reports;
  for (const deals::Deal& d : positions)
    reports.push_back(
        std::async(std::launch::async, [body = deals::requestBody(d)] { return runCgi(body); }));
  engine::Solver solver;
  for (size_t i = 0; i < positions.size(); i++) {
    const deals::Deal& d = positions[i];
    SCOPED_TRACE(deals::requestBody(d));
    const engine::Figures f = solver.figures(d.cards.data(), strainAt(d.trump), seatAt(d.mover));
    Report report;
    std::string why;
    ASSERT_TRUE(parseReport(reports[i].get().output, report, why)) << why;
    EXPECT_EQ(f.ns, report.ns);
    EXPECT_EQ(f.ew, report.ew);
    std::map<int, int> figures;
    for (int c = 0; c < 52; c++)
      if (f.cardValue[c] >= 0) figures[c] = f.cardValue[c];
    EXPECT_EQ(figures, report.figures);
  }
}

}  // namespace
