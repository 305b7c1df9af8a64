#include "engine/transposition_table.h"

#include <sys/mman.h>

#include <cstring>

namespace engine {

namespace {

// Owner bits of the top n cards of a suit (two bits a card, top card highest).
std::uint32_t topMask(int n) { return n == 0 ? 0 : (0x3FFFFFFu >> (26 - 2 * n)) << (26 - 2 * n); }

std::uint8_t leaderTrumpOf(const TableKey& key) {
  return std::uint8_t(1 + key.leader + 4 * key.trump);
}

}  // namespace

TranspositionTable::TranspositionTable(std::size_t bytes) {
  std::size_t count = 1;
  while (count * 2 * sizeof(Bucket) <= bytes) count *= 2;
  // Anonymous mappings come zeroed (every entry empty) and are faulted in as
  // the search touches them; a smaller table is better than none.
  for (;;) {
    void* p = mmap(nullptr, count * sizeof(Bucket), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      buckets_ = static_cast<Bucket*>(p);
      break;
    }
    if (count == 1) break;
    count /= 2;
  }
  if (buckets_) {
    mappedBytes_ = count * sizeof(Bucket);
    bucketMask_ = count - 1;
  } else {
    // Not even one bucket: keep a static one so that the search still works.
    static thread_local Bucket fallback;
    std::memset(&fallback, 0, sizeof fallback);
    buckets_ = &fallback;
  }
}

TranspositionTable::~TranspositionTable() {
  if (mappedBytes_) munmap(buckets_, mappedBytes_);
}

std::size_t TranspositionTable::bytes() const { return mappedBytes_; }

TranspositionTable::Bucket* TranspositionTable::bucketOf(const TableKey& key) const {
  std::uint64_t h = key.lengths * 0x9E3779B97F4A7C15ull;
  std::uint64_t tops = leaderTrumpOf(key);
  for (int s = 0; s < 4; s++)
    tops = tops << 8 | (key.owners[s] & topMask(kIndexedTopCards)) >> (26 - 2 * kIndexedTopCards);
  h ^= (tops + 0x632BE59BD9B4E019ull) * 0xD6E8FEB86659FD93ull;
  h ^= h >> 29;
  return &buckets_[(h >> 20) & bucketMask_];
}

void TranspositionTable::prefetch(const TableKey& key) const {
  const Bucket* b = bucketOf(key);
  __builtin_prefetch(b);
  __builtin_prefetch(reinterpret_cast<const char*>(b) + 64);
}

void TranspositionTable::probe(const TableKey& key, TableBounds* bounds) const {
  bounds->lower = 0;
  bounds->upper = 13;
  bounds->bestSuit = -1;
  bounds->bestFromTop = 0;
  for (int s = 0; s < 4; s++) bounds->topCards[s] = 0;
  const Bucket* b = bucketOf(key);
  const std::uint8_t lt = leaderTrumpOf(key);
  for (const Entry& e : b->entry) {
    if (e.leaderTrump != lt || e.lengths != key.lengths) continue;
    bool match = true;
    for (int s = 0; s < 4 && match; s++) {
      const int n = int(e.owners[s] >> 26);
      match = (key.owners[s] & topMask(n)) == (e.owners[s] & 0x3FFFFFFu);
    }
    if (!match) continue;
    // Bounds that tighten the result bring the cards they needed with them.
    bool used = false;
    if (e.lower > bounds->lower) {
      bounds->lower = e.lower;
      used = true;
    }
    if (e.upper < bounds->upper) {
      bounds->upper = e.upper;
      used = true;
    }
    if (used)
      for (int s = 0; s < 4; s++) {
        const std::uint8_t n = std::uint8_t(e.owners[s] >> 26);
        if (n > bounds->topCards[s]) bounds->topCards[s] = n;
      }
    if (e.best && bounds->bestSuit < 0) {
      bounds->bestSuit = (e.best - 1) >> 4;
      bounds->bestFromTop = (e.best - 1) & 15;
    }
  }
}

void TranspositionTable::store(const TableKey& key, const std::uint8_t topCards[4], bool isLower,
                               int bound, int bestSuit, int bestFromTop, int tricksLeft) {
  Entry fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.lengths = key.lengths;
  for (int s = 0; s < 4; s++)
    fresh.owners[s] = (key.owners[s] & topMask(topCards[s])) | std::uint32_t(topCards[s]) << 26;
  fresh.leaderTrump = leaderTrumpOf(key);
  Bucket* b = bucketOf(key);
  Entry* victim = nullptr;
  int victimWorth = 1 << 30;
  for (Entry& e : b->entry) {
    if (e.leaderTrump == fresh.leaderTrump && e.lengths == fresh.lengths &&
        std::memcmp(e.owners, fresh.owners, sizeof e.owners) == 0) {
      victim = &e;
      break;
    }
    // Empty slots first, then earlier generations, then the shallowest.
    const int worth = e.leaderTrump == 0 ? -1 : (e.generation == generation_ ? 64 : 0) + e.tricksLeft;
    if (worth < victimWorth) {
      victimWorth = worth;
      victim = &e;
    }
  }
  if (victim->leaderTrump != fresh.leaderTrump || victim->lengths != fresh.lengths ||
      std::memcmp(victim->owners, fresh.owners, sizeof fresh.owners) != 0) {
    *victim = fresh;
    victim->lower = 0;
    victim->upper = std::uint8_t(tricksLeft);
  }
  if (isLower) {
    if (bound > victim->lower) victim->lower = std::uint8_t(bound);
  } else if (bound < victim->upper) {
    victim->upper = std::uint8_t(bound);
  }
  if (bestSuit >= 0) victim->best = std::uint8_t(1 + bestSuit * 16 + bestFromTop);
  victim->generation = generation_;
  victim->tricksLeft = std::uint8_t(tricksLeft);
}

}  // namespace engine
