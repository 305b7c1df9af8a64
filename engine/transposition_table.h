// The engine's transposition table: bounds on North-South's tricks from a
// trick start on, shared by every position that agrees on the cards that
// decided them.
//
// A position at a trick start is described, suit by suit, by the owners of
// its cards in play from the highest down (relative ranks: once the ace is
// gone the king is the top card). An entry keeps, per suit, only the top N of
// those owners: the cards below them did not decide the bound, so every
// position with the same suit lengths per hand, the same leader and the same
// top-N owners shares it (partition search).
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// What the probe needs of a trick-start position.
struct TableKey {
  std::uint64_t lengths;    // 16 nibbles: the length of suit s in hand h at nibble 4h + s
  std::uint32_t owners[4];  // per suit: 2-bit owners from the top card down, top card at bits 24-25
  std::uint8_t leader;
  std::uint8_t trump;
};

struct TableBounds {
  int lower;          // North-South take at least this many tricks from here
  int upper;          // and at most this many
  std::uint8_t topCards[4];  // per suit: how many top cards the matching entries needed
  int bestSuit;       // -1 when no entry had a best card
  int bestFromTop;    // the best card as its place from the top of its suit (0 = top card)
};

class TranspositionTable {
 public:
  // Owners the index reads per suit, so entries never keep fewer (a shallower
  // entry could not be found from a differently indexed position).
  static constexpr int kIndexedTopCards = 1;

  // Takes bytes of memory (rounded down to whole buckets, at least one
  // bucket); when that much cannot be had, halves it until it can.
  explicit TranspositionTable(std::size_t bytes);
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  void prefetch(const TableKey& key) const;
  // Combines every matching entry into bounds; lower = 0 and upper = 13 when
  // none matches.
  void probe(const TableKey& key, TableBounds* bounds) const;
  // topCards[s]: how many top cards of suit s decided the bound (raised to
  // the indexed count). isLower: a lower bound, else an upper one.
  void store(const TableKey& key, const std::uint8_t topCards[4], bool isLower, int bound,
             int bestSuit, int bestFromTop, int tricksLeft);

  // Entries of earlier generations stay valid but are replaced first.
  void nextGeneration() { generation_++; }
  std::size_t bytes() const;

 private:
  struct Entry {
    std::uint64_t lengths;
    std::uint32_t owners[4];  // masked owners; the top-card count in bits 26-29
    std::uint8_t leaderTrump;  // 0 = empty; else 1 + leader + 4 * trump
    std::uint8_t lower;
    std::uint8_t upper;
    std::uint8_t best;  // 0 none, else 1 + suit * 16 + place from the top
    std::uint8_t generation;
    std::uint8_t tricksLeft;
    std::uint16_t unused;
  };
  static_assert(sizeof(Entry) == 32, "four entries, two cache lines");
  struct alignas(64) Bucket {
    Entry entry[4];
  };
  static_assert(sizeof(Bucket) == 128, "one bucket, two cache lines");

  Bucket* bucketOf(const TableKey& key) const;

  Bucket* buckets_ = nullptr;
  std::size_t bucketMask_ = 0;
  std::size_t mappedBytes_ = 0;
  std::uint8_t generation_ = 1;
};

}  // namespace engine
