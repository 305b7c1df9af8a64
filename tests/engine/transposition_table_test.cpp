// The engine's transposition table on its own: what is stored is found again,
// however many sets the table has had to make room for.
#include "engine/transposition_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A key of its own per i: the suit lengths spell i in base 13.
engine::TableKey keyNumber(std::uint32_t i) {
  engine::TableKey key{};
  key.leader = std::uint8_t(i % 4);
  for (int nibble = 0; nibble < 16 && i; nibble++, i /= 13)
    key.lengths |= std::uint64_t(i % 13) << (4 * nibble);
  key.trump = 4;
  return key;
}

void storeLowerBound(engine::TranspositionTable& table, const engine::TableKey& key, int bound) {
  engine::TableHit hit;
  ASSERT_FALSE(table.probe(key, bound, &hit));
  const std::uint8_t noCards[4] = {0, 0, 0, 0};
  table.store(key, hit, noCards, true, bound, -1, 0, 13);
}

TEST(TranspositionTable, EntriesOutliveTheGrowthOfTheSets) {
  // Far more sets than the table starts with: the sets double several times.
  engine::TranspositionTable table(std::size_t(64) << 20);
  constexpr std::uint32_t kSets = 60000;
  for (std::uint32_t i = 1; i <= kSets; i++) storeLowerBound(table, keyNumber(i), int(1 + i % 9));
  for (std::uint32_t i = 1; i <= kSets; i++) {
    engine::TableHit hit;
    const int bound = int(1 + i % 9);
    ASSERT_TRUE(table.probe(keyNumber(i), bound, &hit)) << "set " << i;
    EXPECT_EQ(hit.bound, bound);
    // Only a lower bound was stored: one trick more is still open.
    EXPECT_FALSE(table.probe(keyNumber(i), bound + 1, &hit)) << "set " << i;
  }
  table.clear();
  engine::TableHit hit;
  EXPECT_FALSE(table.probe(keyNumber(1), 1, &hit));
}

TEST(TranspositionTable, FullTableStartsAfreshAndKeepsWorking) {
  // A small table fills up many times over; the newest entries are found.
  engine::TranspositionTable table(std::size_t(64) << 10);
  for (std::uint32_t i = 1; i <= 20000; i++) storeLowerBound(table, keyNumber(i), 3);
  engine::TableHit hit;
  EXPECT_TRUE(table.probe(keyNumber(20000), 3, &hit));
}

TEST(TranspositionTable, EachClearForgetsEverythingThroughThousandsOfClears) {
  // Many more clears than a generation's tags allow before the sets are wiped.
  engine::TranspositionTable table(std::size_t(1) << 20);
  for (std::uint32_t round = 0; round < 1000; round++) {
    engine::TableHit hit;
    ASSERT_FALSE(table.probe(keyNumber(1 + round % 2), 1, &hit)) << round;
    storeLowerBound(table, keyNumber(1 + round % 2), 4);
    ASSERT_TRUE(table.probe(keyNumber(1 + round % 2), 4, &hit)) << round;
    table.clear();
  }
}

TEST(TranspositionTable, ASetsListsStayWholeWhenTheTableHasGrownFarPastThem) {
  // A set made first, whose list then needs a block after many megabytes
  // of other sets' blocks: its entries, old and new, are all still found.
  engine::TranspositionTable table(std::size_t(64) << 20);
  engine::TableKey key{};
  key.leader = 1;
  key.trump = 0;
  for (int hand = 0; hand < 4; hand++)  // 4-3-3-3 each, the four in the hand's own suit
    key.lengths |= (std::uint64_t(0x3333) + (std::uint64_t(1) << (4 * hand))) << (16 * hand);
  // The entries differ in the owners of the top two diamonds only, so they
  // share one list; seven need a second block.
  const std::uint8_t topTwoDiamonds[4] = {0, 0, 2, 0};
  const auto withDiamonds = [&](std::uint32_t owners) {
    engine::TableKey k = key;
    k.owners[2] = owners << 22;
    return k;
  };
  const auto store = [&](std::uint32_t owners) {
    engine::TableHit hit;
    const engine::TableKey k = withDiamonds(owners);
    ASSERT_FALSE(table.probe(k, int(1 + owners), &hit)) << owners;
    table.store(k, hit, topTwoDiamonds, true, int(1 + owners), -1, 0, 13);
  };
  for (std::uint32_t owners = 0; owners < 6; owners++) store(owners);
  constexpr std::uint32_t kOthers = 70000;  // a block each, past 65535 blocks
  for (std::uint32_t i = 1; i <= kOthers; i++) storeLowerBound(table, keyNumber(i), 5);
  store(6);
  store(7);
  for (std::uint32_t owners = 0; owners < 8; owners++) {
    engine::TableHit hit;
    ASSERT_TRUE(table.probe(withDiamonds(owners), int(1 + owners), &hit)) << owners;
    EXPECT_EQ(hit.bound, int(1 + owners));
    EXPECT_EQ(hit.topCards[2], 2);
  }
  for (std::uint32_t i = 1; i <= kOthers; i += 997) {
    engine::TableHit hit;
    EXPECT_TRUE(table.probe(keyNumber(i), 5, &hit)) << "set " << i;
  }
}

}  // namespace
