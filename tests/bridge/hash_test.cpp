// Transposition table: bucket index, store, probe and slot replacement.
#include <gtest/gtest.h>

#include "bridge/position.h"
#include "support/fixtures.h"

namespace {

Position frameWithKeys(int k0, int k1, int k2, int k3, int leader) {
  Position frame;
  frame.key[0] = k0;
  frame.key[1] = k1;
  frame.key[2] = k2;
  frame.key[3] = k3;
  frame.order[0] = char(leader);
  return frame;
}

class HashTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTables();
    Position::clearHashTable();
  }
};

TEST_F(HashTable, IndexMixesKeysAndLeader) {
  const Position a = frameWithKeys(653, 179, 13, 0x12345, 0);
  EXPECT_EQ(Position::hashIndex(a), ((653u * 179u + 13u) ^ 0x2345u) & 0x3FFFFF);
  const Position b = frameWithKeys(653, 179, 13, 0x12345, 2);
  EXPECT_EQ(Position::hashIndex(b), Position::hashIndex(a) ^ (2u << 20));
  // Same keys, other leader: stored bounds never answer each other.
  Position::storeBound(a, 3, Position::kLower);
  EXPECT_EQ(Position::probeBound(a, 1), 3);
  EXPECT_EQ(Position::probeBound(b, 1), Position::kUndecided);
}

TEST_F(HashTable, ProbeAnswersOnlyWhenABoundDecides) {
  const Position f = frameWithKeys(1000, 2000, 3000, 0x7abc0001, 1);
  Position::storeBound(f, -3, Position::kUpper);  // score at most -3
  struct Case {
    int a, answer;
  };
  // Signed: -3 compares as -3, not 253.
  for (Case c : {Case{-3, -3}, Case{-1, -1}, Case{-5, Position::kUndecided}, Case{5, 5}})
    EXPECT_EQ(Position::probeBound(f, c.a), c.answer) << c.a;
  // An upper and a lower bound of one position are both kept; the first slot
  // that decides answers.
  const Position g = frameWithKeys(1001, 2000, 3000, 0x7abc0001, 1);
  Position::storeBound(g, 3, Position::kUpper);
  Position::storeBound(g, 1, Position::kLower);
  for (Case c : {Case{-1, 1}, Case{-3, -1}, Case{1, Position::kUndecided}, Case{3, 3}, Case{5, 5}})
    EXPECT_EQ(Position::probeBound(g, c.a), c.answer) << c.a;
  // Only the lower half of key[3] reaches the index; the upper half is checked.
  const Position other = frameWithKeys(1000, 2000, 3000, 0x7abd0001, 1);
  EXPECT_EQ(Position::hashIndex(other), Position::hashIndex(f));
  EXPECT_EQ(Position::probeBound(other, -1), Position::kUndecided);
}

TEST_F(HashTable, SlotsAreReplacedInTurn) {
  const uint32_t index = Position::hashIndex(frameWithKeys(5, 7, 0, 0, 0));
  for (int k = 0; k < 5; k++) {
    // key[0] * key[1] + key[2] is 35 for every k: all five stores share one bucket.
    Position::storeBound(frameWithKeys(5 * (k + 1), 7, 35 - 35 * (k + 1), 0, 0), 1,
                         Position::kLower);
  }
  const Position::HashBucket& bucket = Position::hashTable[index];
  EXPECT_EQ(Position::replaceSlot(bucket), 1);
  EXPECT_EQ(Position::storedKey0(bucket.entry[0]), 25);  // the fifth store overwrote slot 0
  EXPECT_EQ(Position::storedKey0(bucket.entry[1]), 10);
  EXPECT_EQ(Position::storedKey0(bucket.entry[3]), 20);
  EXPECT_EQ(Position::countUsedEntries(), 4u);
  Position::clearHashTable();
  EXPECT_EQ(Position::replaceSlot(Position::hashTable[index]), 0);
  EXPECT_EQ(Position::countUsedEntries(), 0u);
  for (const Position::HashEntry& e : Position::hashTable[index].entry)
    EXPECT_EQ(Position::storedKey0(e), -1);
  EXPECT_EQ(Position::probeBound(frameWithKeys(25, 7, 35 - 175, 0, 0), -1), Position::kUndecided);
}

}  // namespace
