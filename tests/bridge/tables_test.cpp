// Start-up and per-deal tables: suit tables, mask helpers, patterns, beats.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bridge/position.h"
#include "support/fixtures.h"

namespace {

// Owner pattern index for relative owners listed from the highest card down.
uint32_t patternOf(const std::vector<int>& owners) {
  uint32_t index = 0;
  for (size_t k = 0; k < owners.size(); k++) index |= uint32_t(owners[k]) << (2 * k);
  return index;
}

TEST(SuitTables, EntriesForPatterns) {
  ensureTables();
  struct Case {
    std::vector<int> owners;
    uint16_t entry;
  };
  const Case cases[] = {
      {{0}, 0x0100},
      {{2}, 0x1000},
      {{1, 0, 0}, 0x0000},
      {{0, 0, 0}, 0x0300},
      {{0, 2}, 0x0011},
      {{0, 1}, 0x0100},
      {{0, 0, 2, 2, 1, 3}, 0x0012},
      {{2, 2, 2, 0}, 0x2021},
      {{2, 0, 0, 2, 2, 1, 3}, 0x1032},
      // The king falls under the ace and clears the partner's entry next trick.
      {{2, 1, 0, 0, 2, 2}, 0x1012},
  };
  for (const Case& c : cases) {
    const int n = int(c.owners.size());
    EXPECT_EQ(Position::suitTables[n][patternOf(c.owners)], c.entry) << "pattern of " << n;
    EXPECT_EQ(Position::simulateSuit(n, patternOf(c.owners)), c.entry);
  }
}

TEST(SuitTables, EveryFieldFitsItsBits) {
  ensureTables();
  for (int n = 1; n <= 10; n++)
    for (uint32_t i = 0; i < (1u << (2 * n)); i++) {
      const uint16_t e = Position::suitTables[n][i];
      ASSERT_LE(e & 15, 5) << n << " " << i;
      ASSERT_EQ(e & 0xC0, 0) << n << " " << i;
      ASSERT_LE((e >> 8) & 15, 10) << n << " " << i;
      ASSERT_LE(e >> 12, 10) << n << " " << i;
    }
}

TEST(MaskTables, LowGap) {
  ensureTables();
  const std::pair<int, int> cases[] = {{0, 0},     {1, 1},     {8190, 0},
                                       {4095, 12}, {8191, 20}, {0x0b, 2}};
  for (auto [mask, gap] : cases) EXPECT_EQ(Position::lowGap[mask], gap) << mask;
}

TEST(MaskTables, MaskOrder) {
  ensureTables();
  const std::pair<int, int> cases[] = {{0, 0x1fff},  {1, 0x1ffe},  {13, 0x0fff},  {14, 0x1ffc},
                                       {15, 0x1ffa}, {16, 0x1ff9}, {4095, 0x007f}};
  for (auto [index, mask] : cases) EXPECT_EQ(Position::maskOrder[index], mask) << index;
  // Every mask with at most six clear bits, once each, fewest clear bits first.
  std::set<int> seen;
  int previousClear = 0;
  for (int i = 0; i < 4096; i++) {
    const int m = Position::maskOrder[i];
    const int clear = 13 - __builtin_popcount(unsigned(m));
    EXPECT_LE(clear, 6);
    EXPECT_GE(clear, previousClear);
    previousClear = clear;
    seen.insert(m);
  }
  EXPECT_EQ(seen.size(), 4096u);
}

class Patterns : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTables();
    for (auto& suit : Position::handOwner)
      for (int& owner : suit) owner = -1;
  }
  static int length(int suit, int mask) { return Position::patternLength[suit * 8192 + mask]; }
  static int owners(int suit, int mask) { return Position::patternOwners[suit * 8192 + mask]; }
  static int key(int suit, int mask) { return Position::patternKey[suit * 8192 + mask]; }
};

TEST_F(Patterns, LengthOwnersAndKeys) {
  // Hearts: ace with player 1, seven with player 3, two with player 0.
  Position::handOwner[1][12] = 1;
  Position::handOwner[1][5] = 3;
  Position::handOwner[1][0] = 0;
  Position::buildPatterns();
  EXPECT_EQ(length(1, 0), 6);
  EXPECT_EQ(owners(1, 0), 13);
  EXPECT_EQ(key(1, 0), 653);
  const int acePlayed = 1 << 12;
  EXPECT_EQ(length(1, acePlayed), 4);
  EXPECT_EQ(owners(1, acePlayed), 3);
  EXPECT_EQ(key(1, acePlayed), 179);
  // Cards that were not in a hand do not change any entry.
  for (int mask : {1 << 3, 1 << 11, (1 << 3) | (1 << 9)}) {
    EXPECT_EQ(length(1, mask), length(1, 0)) << mask;
    EXPECT_EQ(key(1, mask | acePlayed), key(1, acePlayed)) << mask;
  }
  for (int suit = 0; suit < 4; suit++) EXPECT_EQ(key(suit, 8191), 13);
  // A suit with no card in a hand.
  for (int mask : {0, 77, 4096, 8191}) {
    EXPECT_EQ(length(0, mask), 0);
    EXPECT_EQ(owners(0, mask), 0);
    EXPECT_EQ(key(0, mask), 13);
  }
}

TEST(Beats, FollowsTrumpAndRank) {
  const uint16_t aceHearts = Position::cardCode(1, 12), lowSpade = Position::cardCode(0, 1);
  const uint16_t kingHearts = Position::cardCode(1, 11);
  Position::trump = 0;
  Position::buildBeats();
  EXPECT_EQ(Position::beatsOf(aceHearts, lowSpade), 0);
  EXPECT_EQ(Position::beatsOf(lowSpade, aceHearts), 1);
  EXPECT_EQ(Position::beatsOf(aceHearts, kingHearts), 1);
  EXPECT_EQ(Position::beatsOf(kingHearts, aceHearts), 0);
  Position::trump = 4;
  Position::buildBeats();
  EXPECT_EQ(Position::beatsOf(aceHearts, lowSpade), 1);
  EXPECT_EQ(Position::beatsOf(lowSpade, aceHearts), 1);
  EXPECT_EQ(Position::beatsOf(Position::cardCode(3, 12), Position::cardCode(3, 12)), 0);
}

}  // namespace
