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

}  // namespace
