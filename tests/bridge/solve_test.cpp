// The solve driver and the trick progression.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/position.h"
#include "cgi/frontend.h"
#include "support/fixtures.h"

namespace {

std::string bestCard() { return support::cardName(Position::bestSuit, Position::bestRank); }

TEST(SolveDriver, LeaderAndSideToMoveFollowTheTable) {
  ensureTables();
  struct Case {
    int player;
    int tableCount;  // cards played from player 3, the leader, on
    int tricksNS;
    const char* best;
  };
  // Notrump, one trick: players 0..3 hold the ace, king, queen and jack of spades.
  const Case cases[] = {
      {2, 3, 1, "qs"},  // South's queen beats the cards of West, North and East
      {0, 1, 1, "as"},
      {1, 2, 0, "ks"},
      {3, 0, 1, "js"},  // West leads the jack into the ace
  };
  const char* held[4] = {"as", "ks", "qs", "js"};
  const char* played[4] = {"3s", "4s", "5s", "2s"};
  for (const Case& c : cases) {
    int cards[52] = {};
    for (int p = 0; p < 4; p++) cards[support::cardIndexOf(held[p])] = p + 1;
    for (int k = 0; k < c.tableCount; k++) {
      const int player = (3 + k) % 4;
      cards[support::cardIndexOf(held[player])] = 0;
      cards[support::cardIndexOf(played[player])] = player + 5;
    }
    ASSERT_TRUE(Position::solve(cards, 4, c.player, true));
    EXPECT_EQ(Position::leader, 3) << c.player;
    EXPECT_EQ(Position::toMove, c.player);
    EXPECT_EQ(Position::tricksNS, c.tricksNS) << c.player;
    EXPECT_EQ(Position::tricksEW, 1 - c.tricksNS) << c.player;
    EXPECT_EQ(bestCard(), c.best);
  }
}

TEST(SolveDriver, NothingInPlay) {
  ensureTables();
  int cards[52] = {};
  EXPECT_TRUE(Position::solve(cards, 2, 1, true));
  EXPECT_EQ(Position::tricksNS, 0);
  EXPECT_EQ(Position::tricksEW, 0);
  EXPECT_EQ(Position::bestSuit, -1);
  EXPECT_EQ(Position::bestRank, -1);
  EXPECT_EQ(Position::nodeCount, 0u);
}

TEST(SolveDriver, TableSurvivesPlayButNotAChangeOfHands) {
  ensureTables();
  int cards[52] = {};
  place(cards, 1, "AK.2..");
  place(cards, 2, "QJ.3..");
  place(cards, 3, "T9.4..");
  place(cards, 4, "87.5..");
  ASSERT_TRUE(Position::solve(cards, 0, 0, true));
  // A bound planted after the solve stays only while the deal is the same.
  Position marker;
  for (int s = 0; s < 4; s++) marker.key[s] = 0x3fffff0 + s;
  marker.order[0] = 0;
  auto planted = [&] { return Position::probeBound(marker, -1) == 1; };
  Position::storeBound(marker, 1, Position::kLower);
  ASSERT_TRUE(planted());

  int next[52];
  std::memcpy(next, cards, sizeof next);
  next[support::cardIndexOf("as")] = 5;  // North leads the ace
  Position::leader = 0;
  Position::toMove = 1;
  ASSERT_TRUE(Position::solveposition(next, 4));  // another strain is ignored
  EXPECT_TRUE(planted());
  EXPECT_EQ(Position::trump, 0);

  next[support::cardIndexOf("2h")] = 2;  // a card moves to another hand
  next[support::cardIndexOf("3h")] = 1;
  ASSERT_TRUE(Position::solveposition(next, 4));
  EXPECT_FALSE(planted());
  EXPECT_EQ(Position::trump, 4);

  Position::storeBound(marker, 1, Position::kLower);
  Position::newDeal = 1;
  ASSERT_TRUE(Position::solveposition(next, 4));
  EXPECT_FALSE(planted());
  EXPECT_EQ(Position::newDeal, 0);
}

TEST(TrickProgression, AdvancesThePlayerAndFindsTheWinner) {
  struct Case {
    const char* table[4];  // cards from the leader on; null where not played
    int leader, toMove;
    char trump;
    int newLeader, newToMove;
  };
  const Case cases[] = {
      {{"5h", nullptr, nullptr, nullptr}, 2, 2, 4, 2, 3},
      {{"5h", "6h", "7h", nullptr}, 2, 0, 4, 2, 1},
      {{nullptr, nullptr, nullptr, nullptr}, 1, 1, 4, 1, 1},
      // A higher card of another plain suit does not win.
      {{"5h", "as", "7h", "2h"}, 1, 0, 4, 3, 3},
      // The second player ruffs the ace, the fourth overruffs.
      {{"ah", "2s", "3h", "5s"}, 0, 3, 0, 3, 3},
      {{"4s", "ks", "2s", "3s"}, 3, 2, 0, 0, 0},  // trumps led: highest trump
      {{"2h", "ad", "ac", "as"}, 0, 3, 4, 0, 0},  // discards never win in notrump
      {{"2h", "ad", "3h", "as"}, 1, 0, 3, 3, 3},
  };
  for (const Case& c : cases) {
    int cards[52] = {};
    for (int k = 0; k < 4; k++)
      if (c.table[k]) cards[support::cardIndexOf(c.table[k])] = (c.leader + k) % 4 + 5;
    cards[support::cardIndexOf("2d")] = 1;  // a card in hand is never a table card
    Position::leader = c.leader;
    Position::toMove = c.toMove;
    Position::trump = c.trump;
    Position::SwitchMove(cards, true);
    EXPECT_EQ(Position::leader, c.newLeader) << c.table[0];
    EXPECT_EQ(Position::toMove, c.newToMove) << c.table[0];
    EXPECT_EQ(Position::lastPlayer, c.toMove);
    if (c.table[3]) {
      for (int k = 0; k < 4; k++)
        EXPECT_EQ(Position::lastTrick[(c.leader + k) % 4], support::cardIndexOf(c.table[k]));
    }
  }
}

TEST(Estimates, LeaveTheMainSolveInPlace) {
  ensureTables();
  // A four-card ending in hearts with North on lead.
  int deal[52] = {};
  place(deal, 1, "AK.2.3.");
  place(deal, 2, "QJ.3.4.");
  place(deal, 3, "T9.4.5.");
  place(deal, 4, "87.5.6.");
  std::string body = "10";
  for (int v : deal) body += char('0' + v);
  const char* text = body.c_str();
  int cards[52];
  ASSERT_TRUE(Position::solve(text, cards, true));
  const int16_t ns = Position::tricksNS, ew = Position::tricksEW;
  const char suit = Position::bestSuit, rank = Position::bestRank;
  const uint64_t before = Position::nodesAllSolves;
  ASSERT_TRUE(solveWithEstimates(text, cards));
  EXPECT_EQ(Position::tricksNS, ns);
  EXPECT_EQ(Position::tricksEW, ew);
  EXPECT_EQ(Position::bestSuit, suit);
  EXPECT_EQ(Position::bestRank, rank);
  EXPECT_EQ(Position::leader, 0);
  EXPECT_EQ(Position::toMove, 1);  // as the front end left it after playing the best card
  // More than one solve ran, and the node count is the last one's only.
  const uint64_t all = Position::nodesAllSolves - before;
  EXPECT_GT(all, uint64_t(Position::nodeCount) * 1);
  int figures = 0;
  for (int i = 0; i < 52; i++)
    if (Position::estimation[i] != -1) {
      EXPECT_EQ(cards[i] == 1 || cards[i] == 5, true) << i;  // North's cards only
      figures++;
    }
  EXPECT_EQ(figures, 4);
}

}  // namespace
