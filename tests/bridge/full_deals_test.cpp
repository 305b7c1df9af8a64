// Full deals played out card by card through the CGI, always playing the card
// it shows: the tricks actually taken must be the ones it announced, every
// later report must agree with what is left, and on some positions every
// figure must equal a fresh solve of the position after that card.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>

#include "bridge/position.h"
#include "support/cards.h"
#include "support/cgi_runner.h"
#include "support/deals.h"
#include "support/fixtures.h"
#include "support/reference.h"
#include "support/report.h"

namespace {

// Cards the mover may play: those of the suit led when it has any.
std::map<int, int> legalCards(const std::array<int, 52>& cards, int mover, int ledSuit) {
  std::map<int, int> all, following;
  for (int card = 0; card < 52; ++card) {
    if (cards[card] != mover + 1) continue;
    all[card] = 0;
    if (card / 13 == ledSuit) following[card] = 0;
  }
  return following.empty() ? all : following;
}

struct Play {
  std::array<int, 52> cards{};
  int trump = 4;
  int trickLeader = 0;
  int mover = 0;
  int won[2] = {0, 0};  // tricks gathered by NS, EW

  int onTable() const {
    int n = 0;
    for (int v : cards) n += v >= 5 ? 1 : 0;
    return n;
  }
  int ledSuit() const {
    for (int card = 0; card < 52; ++card)
      if (cards[card] == 5 + trickLeader) return card / 13;
    return -1;
  }
  bool over() const {
    for (int v : cards)
      if (v != 0) return false;
    return true;
  }
  // Plays card for the mover; a completed trick goes to its winner, who leads next.
  void play(int card) {
    cards[card] = 5 + mover;
    if (onTable() < 4) {
      mover = (mover + 1) % 4;
      return;
    }
    int played[4];
    for (int i = 0; i < 52; ++i)
      if (cards[i] >= 5) played[(cards[i] - 5 - trickLeader + 4) % 4] = i;
    const int winner = (trickLeader + reference::trickWinner(played, trump)) % 4;
    for (int i = 0; i < 4; ++i) cards[played[i]] = 0;
    ++won[winner % 2];
    trickLeader = mover = winner;
  }
};

// Tricks of side (0 NS, 1 EW) from the current trick on, by a fresh solve.
int freshSolve(const Play& play, int side) {
  if (play.over()) return 0;
  EXPECT_TRUE(Position::solve(play.cards.data(), char(play.trump), play.mover, true));
  return side == 0 ? Position::tricksNS : Position::tricksEW;
}

struct DealCase {
  uint32_t seed;
  int trump;
  int leader;
  int checkFiguresAt;  // number of cards played before the figure check, -1 for none
};

void PrintTo(const DealCase& c, std::ostream* out) {
  *out << "seed " << c.seed << " trump " << c.trump << " leader " << c.leader;
}

class FullDeals : public testing::TestWithParam<DealCase> {};

TEST_P(FullDeals, PlayedOutAsAnnounced) {
  const DealCase c = GetParam();
  std::mt19937 rng(c.seed);
  const deals::Deal deal = deals::randomFullDeal(rng, c.trump, c.leader);
  Play play;
  play.cards = deal.cards;
  play.trump = c.trump;
  play.trickLeader = play.mover = c.leader;

  int totalNS = -1, totalEW = -1;
  for (int step = 0; !play.over(); ++step) {
    const std::string body = deals::requestBody(play.cards.data(), play.trump, play.mover);
    SCOPED_TRACE("card " + std::to_string(step + 1) + ": " + body);
    const CgiResult result = runCgi(body);
    Report report;
    std::string why;
    ASSERT_TRUE(parseReport(result.output, report, why)) << why << "\n" << result.output;
    if (step == 0) {
      totalNS = report.ns;
      totalEW = report.ew;
      EXPECT_EQ(totalNS + totalEW, 13);
    }
    EXPECT_EQ(play.won[0] + report.ns, totalNS);
    EXPECT_EQ(play.won[1] + report.ew, totalEW);
    EXPECT_EQ(report.trump, play.trump);
    ASSERT_TRUE(report.card >= 0 && play.cards[report.card] == play.mover + 1)
        << "shown card is not the mover's";

    // The figures cover exactly the legal cards, and the shown card has the best one.
    const int side = play.mover % 2;
    std::map<int, int> legal = legalCards(play.cards, play.mover, play.ledSuit());
    ASSERT_EQ(report.figures.size(), legal.size());
    for (const auto& [card, figure] : report.figures) EXPECT_EQ(legal.count(card), 1u);
    EXPECT_EQ(report.figures[report.card], side == 0 ? report.ns : report.ew);

    if (step == c.checkFiguresAt) {
      ensureTables();
      for (const auto& [card, figure] : report.figures) {
        Play after = play;
        after.play(card);
        const int taken = after.won[side] - play.won[side];
        EXPECT_EQ(figure, taken + freshSolve(after, side)) << support::cardName(card);
      }
    }
    play.play(report.card);
  }
  EXPECT_EQ(play.won[0], totalNS);
  EXPECT_EQ(play.won[1], totalEW);
}

// Strains and leaders vary; five deals also check every figure at one position,
// as leader, second, third and fourth hand.
const DealCase kDeals[] = {
    {101, 4, 0, 0},  {102, 0, 1, -1}, {103, 1, 2, 1},  {104, 2, 3, -1},
    {105, 3, 0, 0},  {106, 4, 1, -1}, {107, 0, 2, 18}, {108, 1, 3, -1},
    {109, 2, 0, -1}, {110, 3, 1, 7},  {111, 4, 2, -1}, {112, 4, 3, -1},
};

INSTANTIATE_TEST_SUITE_P(Deals, FullDeals, testing::ValuesIn(kDeals),
                         [](const testing::TestParamInfo<DealCase>& info) {
                           return "seed" + std::to_string(info.param.seed) + "_trump" +
                                  std::to_string(info.param.trump) + "_leader" +
                                  std::to_string(info.param.leader);
                         });

}  // namespace
