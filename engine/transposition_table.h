// The engine's transposition table: bounds on North-South's tricks from a
// trick start on, shared by every position that agrees on the cards that
// decided them.
//
// A position at a trick start is described, suit by suit, by the owners of
// its cards in play from the highest down (relative ranks: once the ace is
// gone the king is the top card). An entry keeps, per suit, only the top N of
// those owners: the cards below them did not decide the bound, so every
// position with the same suit lengths per hand, the same leader and the same
// top-N owners shares it (partition search). Entries of one leader, trump and
// set of lengths form a set; a probe searches the two of its lists that can
// hold a matching entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// What the table needs of a trick-start position (every hand holds as many
// cards).
struct TableKey {
  std::uint64_t lengths;    // 16 nibbles: the length of suit s in hand h at nibble 4h + s
  std::uint32_t owners[4];  // per suit: 2-bit owners from the top card down, top card at bits 24-25
  std::uint8_t leader;
  std::uint8_t trump;
};

struct TableHit {
  // When the probe decided: the entry's lower bound when North-South reach
  // the target (bound >= target), else its upper bound.
  int bound;
  std::uint8_t topCards[4];  // per suit: how many top cards the deciding entry needed
  // Cards to try first, as 1 + suit * 16 + place from the top of the suit:
  // the best cards of the set's entries that agree with the position in
  // three suits and won the question the leader's way, those agreeing
  // deepest into the fourth suit first.
  static constexpr int kHints = 3;
  std::uint8_t hint[kHints];
  int hintCount;
  // For a store of the same key, valid while the table's generation stays:
  // the slot of the position's set (-1: none yet), and the entries that
  // matched without deciding (a store of the same owners updates one).
  std::int64_t setSlot;
  std::uint32_t layout;       // the set array's layout the slot belongs to
  std::uint8_t splitSuit[2];  // the suits whose top cards' owners pick the list
  void* matched[2];
  int matchedCount;
  std::uint32_t generation;
};

class TranspositionTable {
 public:
  // Takes at most bytes of memory (at least a few KiB); when that much cannot
  // be mapped, halves it until it can. When full, the table starts afresh.
  explicit TranspositionTable(std::size_t bytes);
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Does a stored bound decide "North-South take at least target tricks"?
  // Fills hit; with withHints its hints are set even when nothing decides,
  // else it has none.
  bool probe(const TableKey& key, int target, TableHit* hit, bool withHints = true);
  // Forgets every entry, at once.
  void clear();
  // topCards[s]: how many top cards of suit s decided the bound. isLower: a
  // lower bound (North-South take at least bound), else an upper one.
  // probed: what the probe of this key returned.
  void store(const TableKey& key, const TableHit& probed, const std::uint8_t topCards[4],
             bool isLower, int bound, int bestSuit, int bestFromTop, int tricksLeft);

 private:
  struct Entry {
    std::uint32_t owners[4];  // the owners kept, marked (see entryOwners)
    std::uint8_t lower;
    std::uint8_t upper;
    std::uint8_t best;  // 0 none, else 1 + suit * 16 + place from the top
    std::uint8_t unused;
  };
  static constexpr int kEntriesPerBlock = 6;
  // The count first: a probe reads it with the first entries, in one line.
  struct alignas(64) Block {
    std::int32_t count;
    std::int32_t next;  // next block of the set, -1 at the end
    Entry entry[kEntriesPerBlock];
  };
  static_assert(sizeof(Block) == 128, "one block, two cache lines");
  // The entries of one leader, trump and set of lengths, in 25 lists by the
  // owners of the top cards of the two longest suits: per suit 0 for entries
  // that do not need that card, 1 + owner for those that do.
  static constexpr int kLists = 25;
  // One cache line: the probe's first miss is one line, and the sets in use
  // take half the cache they would with plain block numbers.
  struct alignas(64) Set {
    std::uint64_t id;  // idOf(key); an empty slot when its tag is at most tagBase_
    // The lists' first blocks, the newest entries: 1 + the block's distance
    // from firstBlock; 0 none.
    std::uint32_t firstBlock;
    std::uint16_t head[kLists];
    std::uint8_t splitSuits;  // the two longest suits, longest first: two bits each
    std::uint8_t unused;
  };
  static_assert(sizeof(Set) == 64, "a set, one cache line");
  // A set's id: the first three suits' lengths per hand (the fourth follows
  // from the cards a hand holds), those cards, and the tag.
  static constexpr int kTagShift = 52;
  static constexpr std::uint32_t kLastTag = (1u << (64 - kTagShift)) - 1;
  std::uint64_t idOf(const TableKey& key) const;
  static std::uint32_t tagIn(std::uint64_t id) { return std::uint32_t(id >> kTagShift); }
  static int headOf(const Set& set, int list) {
    return set.head[list] ? int(set.firstBlock + set.head[list] - 1) : -1;
  }
  Set* findSet(std::uint64_t id) const;
  // Moves the first blocks of a set's lists next to the newest blocks, where
  // its heads can reach them.
  void moveLists(Set* set);
  void growSets();
  static constexpr std::size_t kFirstSets = std::size_t(1) << 14;

  void* memory_ = nullptr;
  std::size_t mappedBytes_ = 0;
  Set* sets_ = nullptr;
  std::size_t setMask_ = 0;   // the sets in use, less one (a power of two)
  std::size_t maxSets_ = 0;   // room for this many sets
  std::uint32_t layout_ = 0;  // counts the growths of the sets
  std::size_t setCount_ = 0;
  Block* blocks_ = nullptr;
  std::int32_t blockCapacity_ = 0;
  std::int32_t blocksUsed_ = 0;
  std::uint32_t generation_ = 0;  // counts the clears
  std::uint32_t tagBase_ = 0;     // the current generation's tags lie above it
};

}  // namespace engine
