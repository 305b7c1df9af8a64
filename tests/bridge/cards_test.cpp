// Suit lists built from card arrays, unlink/relink, and card-array queries.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/position.h"
#include "support/fixtures.h"

namespace {

using Item = Position::ListItem;

std::vector<int> ranksOf(int suit) {
  std::vector<int> ranks;
  for (Item* c = Position::suitHead[suit].next; c != &Position::suitTail[suit]; c = c->next)
    ranks.push_back(c->rank);
  return ranks;
}

// The list walked backwards must mirror the forward walk.
void expectConsistent(int suit) {
  std::vector<const Item*> forward, backward;
  for (Item* c = Position::suitHead[suit].next; c != &Position::suitTail[suit]; c = c->next)
    forward.push_back(c);
  for (Item* c = Position::suitTail[suit].prev; c != &Position::suitHead[suit]; c = c->prev)
    backward.insert(backward.begin(), c);
  EXPECT_EQ(forward, backward) << "suit " << suit;
}

TEST(SuitLists, BuildFromCardArray) {
  int cards[52] = {};
  place(cards, 1, ".K52..");  // player 0: hearts king, five, two
  place(cards, 2, "AKQJT98765432...");
  place(cards, 7, "..A.");  // diamond ace on the table, played by player 2
  Item* table[4];
  Position::buildSuitLists(cards, 3, table);
  EXPECT_EQ(ranksOf(1), (std::vector<int>{0, 3, 11}));
  EXPECT_EQ(Position::cardItems[1][0].rank, 0);
  EXPECT_EQ(Position::cardItems[1][2].rank, 11);
  EXPECT_EQ(ranksOf(0).size(), 13u);
  EXPECT_EQ(Position::cardItems[0][12].next, &Position::suitTail[0]);
  EXPECT_EQ(Position::cardItems[0][0].prev, &Position::suitHead[0]);
  // No club in play: head and tail point at each other.
  EXPECT_EQ(Position::suitHead[3].next, &Position::suitTail[3]);
  EXPECT_EQ(Position::suitTail[3].prev, &Position::suitHead[3]);
  EXPECT_TRUE(ranksOf(3).empty());
  // With player 3 leading, player 2 is the fourth to play.
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(table[3], &Position::cardItems[2][0]);
  EXPECT_EQ(table[3]->owner, 2);
  EXPECT_EQ(Position::handOwner[1][11], 0);
  for (int s = 0; s < 4; s++) expectConsistent(s);
}

TEST(SuitLists, TableCardPositionFollowsTheLeader) {
  int cards[52] = {};
  cards[support::cardIndexOf("as")] = 5;  // player 0
  cards[support::cardIndexOf("ks")] = 8;  // player 3, the leader
  Item* table[4];
  Position::buildSuitLists(cards, 3, table);
  EXPECT_EQ(table[0]->rank, 11);
  EXPECT_EQ(table[1]->rank, 12);
  EXPECT_EQ(table[1]->owner, 0);
  EXPECT_EQ(table[2], nullptr);
}

TEST(SuitLists, RelinkInReverseOrderRestores) {
  int cards[52] = {};
  place(cards, 1, "AKQ2...");
  Item* table[4];
  const std::vector<std::pair<int, int>> orders = {{12, 11}, {11, 12}, {0, 11}, {12, 0}};
  for (auto [first, second] : orders) {
    Position::buildSuitLists(cards, 0, table);
    Item* a = nullptr;
    Item* b = nullptr;
    for (Item* c = Position::suitHead[0].next; c != &Position::suitTail[0]; c = c->next) {
      if (c->rank == first) a = c;
      if (c->rank == second) b = c;
    }
    Position::unlink(a);
    Position::unlink(b);
    EXPECT_EQ(ranksOf(0).size(), 2u);
    Position::relink(b);
    Position::relink(a);
    EXPECT_EQ(ranksOf(0), (std::vector<int>{0, 10, 11, 12}));
    expectConsistent(0);
  }
}

TEST(CardQueries, SuitsAndSequences) {
  int cards[52] = {};
  place(cards, 1, "AQ.5..");  // player 0
  place(cards, 2, "K...");    // player 1
  EXPECT_TRUE(Position::hasSuit(0, 0, cards));
  EXPECT_FALSE(Position::hasSuit(4, 0, cards));
  EXPECT_FALSE(Position::hasSuit(2, 0, cards));
  EXPECT_TRUE(Position::hasOtherSuits(0, 0, cards));
  EXPECT_FALSE(Position::hasOtherSuits(0, 1, cards));
  EXPECT_EQ(Position::hasOnlyOneSuit(1, cards), 0);
  EXPECT_EQ(Position::hasOnlyOneSuit(0, cards), -1);
  EXPECT_EQ(Position::hasOnlyOneSuit(2, cards), -1);  // holds nothing
  EXPECT_FALSE(Position::isSequence(0, 0, cards));    // the king sits between
  cards[support::cardIndexOf("ks")] = 6;              // king on the table
  EXPECT_TRUE(Position::isSequence(0, 0, cards));
  cards[support::cardIndexOf("ks")] = 0;  // king played earlier
  EXPECT_TRUE(Position::isSequence(0, 0, cards));
  EXPECT_TRUE(Position::isSequence(1, 0, cards));  // a single card
  EXPECT_TRUE(Position::isSequence(3, 0, cards));  // no card
}

}  // namespace
