#include "engine/transposition_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __BMI2__
#include <immintrin.h>
#endif
#include <utility>
#include <vector>

namespace engine {

namespace {

// Owner bits of the top n cards of a suit (two bits a card, top card highest).
constexpr std::uint32_t topMask(int n) {
  return n == 0 ? 0 : (0x3FFFFFFu >> (26 - 2 * n)) << (26 - 2 * n);
}

// An entry keeps a suit's owners one bit higher than the key (bits 1-26) with
// a marker bit just below the top n it keeps: the lowest set bit tells the
// count, and everything above it must equal the position's owners.
std::uint32_t entryOwners(std::uint32_t owners, int n) {
  return (owners & topMask(n)) << 1 | 1u << (26 - 2 * n);
}

// (The marker lies at bit 26 or below: unsigned halves are plain shifts.)
int keptCount(std::uint32_t entryOwners) {
  return int(unsigned(26 - __builtin_ctz(entryOwners)) / 2);
}

int highestBit(std::uint32_t x) { return 31 - __builtin_clz(x); }

// In which suits does an entry's every kept owner agree with the position's?
// e ^ (e - 1) sets the bits up to the entry's marker: the suit agrees when
// the position's owners differ from the entry's only within them.
class OwnersMatcher {
 public:
  explicit OwnersMatcher(const std::uint32_t owners[4]) {
    for (int s = 0; s < 4; s++) shifted_[s] = owners[s] << 1;
#ifdef __SSE2__
    key_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shifted_));
#endif
  }

  // For a suit that does not agree: how many of the entry's top owners do.
  int agreeingDepth(const std::uint32_t entry[4], int s) const {
    return int(unsigned(26 - highestBit(shifted_[s] ^ entry[s])) / 2);
  }

  // Bit s set when suit s does not agree.
  unsigned differingSuits(const std::uint32_t entry[4]) const {
#ifdef __SSE2__
    // Below 2^27 both sides: the signed compare is an unsigned one.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry));
    const __m128i upToMarker = _mm_xor_si128(x, _mm_add_epi32(x, _mm_set1_epi32(-1)));
    const __m128i differ = _mm_cmpgt_epi32(_mm_xor_si128(key_, x), upToMarker);
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(differ)));
#else
    unsigned differing = 0;
    for (int s = 0; s < 4; s++)
      if ((shifted_[s] ^ entry[s]) > (entry[s] ^ (entry[s] - 1))) differing |= 1u << s;
    return differing;
#endif
  }

 private:
  std::uint32_t shifted_[4];
#ifdef __SSE2__
  __m128i key_;
#endif
};

// The two suits with the most cards in play: their top cards' owners pick
// the list.
void splitSuitsOf(std::uint64_t lengths, std::uint8_t split[2]) {
  // The four hands' nibbles added suit by suit: at most 13, no carries.
  const std::uint64_t cards =
      (lengths & 0xFFFF) + (lengths >> 16 & 0xFFFF) + (lengths >> 32 & 0xFFFF) + (lengths >> 48);
  int best = 0, second = -1;
  for (int s = 1; s < 4; s++) {
    if ((cards >> (4 * s) & 15) > (cards >> (4 * best) & 15)) {
      second = best;
      best = s;
    } else if (second < 0 || (cards >> (4 * s) & 15) > (cards >> (4 * second) & 15)) {
      second = s;
    }
  }
  split[0] = std::uint8_t(best);
  split[1] = std::uint8_t(second);
}

// Per split suit: 1 + the owner of its top card.
int ownerList(std::uint32_t owners) { return 1 + int(owners >> 24 & 3); }

// 1..20: a leader and trump (5 strains) within a generation of tags.
std::uint32_t leaderTrumpOf(const TableKey& key) { return 1u + key.leader + 4u * key.trump; }
constexpr std::uint32_t kTagsPerGeneration = 20;

// The tag is spread over every bit before the mix: the sets of one lengths
// for the 20 leaders and trumps must not share a home slot, or they pile up
// in long probe runs. lengths: an id without its tag; tag: less the
// generation's base.
std::size_t setIndex(std::uint64_t lengths, std::uint32_t tag) {
  const std::uint64_t h = (lengths ^ (tag * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
  return std::size_t(h >> 32);
}

}  // namespace

TranspositionTable::TranspositionTable(std::size_t bytes) {
  if (bytes < (std::size_t(64) << 10)) bytes = std::size_t(64) << 10;
  // Anonymous mappings come zeroed (every set empty) and are faulted in as
  // the search touches them; a smaller table is better than none.
  for (;;) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
      // Probes land all over a few MiB: with 2 MiB pages they seldom miss
      // the TLB (1-7% faster on one thread in noisy runs). Only a hint: a
      // kernel without it keeps small pages.
      madvise(p, bytes, MADV_HUGEPAGE);
#endif
      memory_ = p;
      mappedBytes_ = bytes;
      break;
    }
    if (bytes <= (std::size_t(64) << 10)) break;
    bytes /= 2;
  }
  if (!memory_) return;  // probe finds nothing and store keeps nothing
  // A quarter for the sets (a power of two), the rest for the entry blocks.
  // The sets in use start small and double as they fill: pages never
  // touched cost nothing, and a small set array stays in the caches.
  std::size_t sets = 1;
  while (sets * 2 * sizeof(Set) <= mappedBytes_ / 4) sets *= 2;
  sets_ = static_cast<Set*>(memory_);
  maxSets_ = sets;
  setMask_ = std::min(sets, kFirstSets) - 1;
  blocks_ = reinterpret_cast<Block*>(static_cast<char*>(memory_) + sets * sizeof(Set));
  blockCapacity_ = std::int32_t((mappedBytes_ - sets * sizeof(Set)) / sizeof(Block));
}

TranspositionTable::~TranspositionTable() {
  if (memory_) munmap(memory_, mappedBytes_);
}

void TranspositionTable::growSets() {
  // Rare (a few times in a solver's life), so a copy of the live sets is fine.
  std::vector<Set> live;
  live.reserve(setCount_);
  for (std::size_t i = 0; i <= setMask_; i++)
    if (tagIn(sets_[i].id) > tagBase_) live.push_back(sets_[i]);
  // The upper half has never been used: it is still zero.
  std::memset(sets_, 0, (setMask_ + 1) * sizeof(Set));
  setMask_ = 2 * setMask_ + 1;
  for (const Set& set : live) *findSet(set.id) = set;
  layout_++;
}

void TranspositionTable::moveLists(Set* set) {
  // Each list's first block is copied here: the lists keep their entries
  // in their order, and the old first blocks lie unused.
  std::int32_t old[kLists];
  for (int list = 0; list < kLists; list++) old[list] = headOf(*set, list);
  set->firstBlock = std::uint32_t(blocksUsed_);
  std::memset(set->head, 0, sizeof set->head);
  for (int list = 0; list < kLists; list++) {
    if (old[list] < 0) continue;
    blocks_[blocksUsed_] = blocks_[old[list]];
    set->head[list] = std::uint16_t(blocksUsed_++ - set->firstBlock + 1);
  }
}

void TranspositionTable::clear() {
  // Sets of older generations count as empty slots; only when the tags run
  // out are the sets wiped.
  if (tagBase_ > kLastTag - 2 * kTagsPerGeneration) {
    if (sets_) std::memset(sets_, 0, (setMask_ + 1) * sizeof(Set));
    tagBase_ = 0;
  } else {
    tagBase_ += kTagsPerGeneration;
  }
  setCount_ = 0;
  blocksUsed_ = 0;
  generation_++;
}

std::uint64_t TranspositionTable::idOf(const TableKey& key) const {
  const std::uint64_t l = key.lengths;
  // Each hand's first three nibbles, packed.
#ifdef __BMI2__
  const std::uint64_t id = _pext_u64(l, 0x0FFF0FFF0FFF0FFFull);
#else
  std::uint64_t id = 0;
  for (int h = 0; h < 4; h++) id |= (l >> (16 * h) & 0xFFF) << (12 * h);
#endif
  // North's four nibbles added up in the top one (at most 13: no carries).
  const std::uint64_t cards = ((l & 0xFFFF) * 0x1111) >> 12 & 15;
  return id | cards << 48 | std::uint64_t(tagBase_ + leaderTrumpOf(key)) << kTagShift;
}

TranspositionTable::Set* TranspositionTable::findSet(std::uint64_t id) const {
  const std::uint64_t lengths = id & ((std::uint64_t(1) << kTagShift) - 1);
  for (std::size_t i = setIndex(lengths, tagIn(id) - tagBase_);; i++) {
    Set* s = &sets_[i & setMask_];
    if ((s->id == id) | (tagIn(s->id) <= tagBase_)) return s;
  }
}

namespace {

// The hints of a probe, best first, ranked by how well their entries fit
// the position and the question (ties: the first seen, the newest).
class Hints {
 public:
  void offer(std::uint8_t card, int score) {
    // Most offers score less than every hint kept.
    if (count_ == TableHit::kHints && score <= score_[TableHit::kHints - 1]) return;
    int i = 0;
    while (i < count_ && card_[i] != card) i++;
    if (i == count_) {
      if (count_ < TableHit::kHints) {
        count_++;
      } else if (score <= score_[i - 1]) {
        return;
      } else {
        i--;
      }
    } else if (score <= score_[i]) {
      return;
    }
    card_[i] = card;
    score_[i] = score;
    for (; i > 0 && score_[i] > score_[i - 1]; i--) {
      std::swap(card_[i], card_[i - 1]);
      std::swap(score_[i], score_[i - 1]);
    }
  }
  void copyTo(TableHit* hit) const {
    for (int i = 0; i < count_; i++) hit->hint[i] = card_[i];
    hit->hintCount = count_;
  }

 private:
  std::uint8_t card_[TableHit::kHints];
  int score_[TableHit::kHints];
  int count_ = 0;
};

}  // namespace

bool TranspositionTable::probe(const TableKey& key, int target, TableHit* hit, bool withHints) {
  hit->hintCount = 0;
  hit->matchedCount = 0;
  hit->generation = generation_;
  hit->setSlot = -1;
  hit->layout = layout_;
  if (!memory_) return false;
  Set* set = findSet(idOf(key));
  // An empty slot may go to another key before the store; a set keeps its slot.
  if (tagIn(set->id) <= tagBase_) {
    splitSuitsOf(key.lengths, hit->splitSuit);
    return false;
  }
  // Worked out once, when the set was made.
  hit->splitSuit[0] = set->splitSuits & 3;
  hit->splitSuit[1] = set->splitSuits >> 2;
  hit->setSlot = set - sets_;
  const OwnersMatcher matcher(key.owners);
  // A near miss still knows a good card: an entry that agrees in three
  // suits and whose card won this question or a harder one gives a better
  // hint than the move order's rules.
  Hints hints;
  // The entries that need neither split suit's top card first: fewer of
  // them, and more general (2% fewer nodes than the other way round).
  const int first = ownerList(key.owners[hit->splitSuit[0]]);
  const int second = ownerList(key.owners[hit->splitSuit[1]]);
  const int lists[4] = {0, 5 * first, second, 5 * first + second};
  const bool leaderEastWest = key.leader & 1;
  for (int list : lists) {
    for (std::int32_t b = headOf(*set, list); b >= 0; b = blocks_[b].next) {
      Block& block = blocks_[b];
      const int count = block.count;
      for (int i = 0; i < count; i++) {
        Entry& e = block.entry[i];
        // The owners that the entry keeps must be the position's.
        const unsigned differing = matcher.differingSuits(e.owners);
        if (differing) {
          // Only entries that agree in three suits, and whose bound would
          // answer this question the leader's way (their card was his winning
          // card at such a target), know enough of this position: the others'
          // cards only push better ones out. Those that agree deeper into the
          // fourth suit come first.
          // (One branch for the whole test: each of its parts is hard to
          // predict.)
          const bool oneSuit = (differing & (differing - 1)) == 0;
          const bool wonHisWay =
              (leaderEastWest & (e.upper < target)) | (!leaderEastWest & (e.lower >= target));
          if (withHints & oneSuit & (e.best != 0) & wonHisWay)
            hints.offer(e.best, matcher.agreeingDepth(e.owners, __builtin_ctz(differing)));
          continue;
        }
        if (e.lower >= target || e.upper < target) {
          hit->bound = e.lower >= target ? e.lower : e.upper;
          for (int s = 0; s < 4; s++) hit->topCards[s] = std::uint8_t(keptCount(e.owners[s]));
          // Entries that decide move to the front of their list, where the
          // next probe looks first.
          Entry& front = blocks_[headOf(*set, list)].entry[0];
          if (&e != &front) std::swap(e, front);
          return true;
        }
        // A matching entry that does not decide gives no hint: its card won
        // only an easier question than this one.
        if (hit->matchedCount < 2) hit->matched[hit->matchedCount] = &e;
        hit->matchedCount++;
      }
    }
  }
  hints.copyTo(hit);
  return false;
}

void TranspositionTable::store(const TableKey& key, const TableHit& probed,
                               const std::uint8_t topCards[4], bool isLower, int bound,
                               int bestSuit, int bestFromTop, int tricksLeft) {
  if (!memory_) return;
  std::uint32_t owners[4];
  for (int s = 0; s < 4; s++) owners[s] = entryOwners(key.owners[s], topCards[s]);
  const int first = probed.splitSuit[0], second = probed.splitSuit[1];
  const int list = (topCards[first] > 0 ? 5 * ownerList(key.owners[first]) : 0) +
                   (topCards[second] > 0 ? ownerList(key.owners[second]) : 0);
  const bool probeValid = probed.generation == generation_;
  std::uint64_t id = idOf(key);
  Set* set = probeValid && probed.setSlot >= 0 && probed.layout == layout_ ? &sets_[probed.setSlot]
                                                                           : findSet(id);
  // An entry with these very owners matched the probe. The search below a
  // position never reaches a position of its set (fewer cards), so what the
  // probe saw still stands; after a clear there is nothing to find.
  Entry* entry = nullptr;
  if (probeValid && probed.matchedCount <= 2) {
    for (int i = 0; i < probed.matchedCount; i++) {
      Entry* e = static_cast<Entry*>(probed.matched[i]);
      if (std::memcmp(e->owners, owners, sizeof owners) == 0) entry = e;
    }
  } else if (probeValid && tagIn(set->id) > tagBase_) {
    for (std::int32_t b = headOf(*set, list); b >= 0 && !entry; b = blocks_[b].next)
      for (int i = 0; i < blocks_[b].count; i++)
        if (std::memcmp(blocks_[b].entry[i].owners, owners, sizeof owners) == 0) {
          entry = &blocks_[b].entry[i];
          break;
        }
  }
  if (!entry) {
    const bool newSet = tagIn(set->id) <= tagBase_;
    const bool newBlock =
        newSet || !set->head[list] || blocks_[headOf(*set, list)].count == kEntriesPerBlock;
    // The sets in use double when half full (short probe runs), and when all
    // the room is 3/4 full, the table starts afresh rather than fail.
    if (newSet && (setCount_ + 1) * 2 > setMask_ + 1 && setMask_ + 1 < maxSets_) {
      growSets();
      set = findSet(id);
    }
    // (Room for a block more, or for a set's lists moved and a block more.)
    if ((newSet && (setCount_ + 1) * 4 > maxSets_ * 3) ||
        (newBlock && blocksUsed_ + kLists + 1 > blockCapacity_)) {
      clear();
      id = idOf(key);  // the tags moved on
      set = findSet(id);
    }
    if (tagIn(set->id) <= tagBase_) {
      set->id = id;
      set->firstBlock = std::uint32_t(blocksUsed_);
      std::memset(set->head, 0, sizeof set->head);
      set->splitSuits = std::uint8_t(probed.splitSuit[0] | probed.splitSuit[1] << 2);
      setCount_++;
    }
    if (newBlock && std::uint32_t(blocksUsed_) - set->firstBlock >= 0xFFFF) moveLists(set);
    if (newBlock) {
      Block& block = blocks_[blocksUsed_];
      block.next = headOf(*set, list);
      block.count = 0;
      set->head[list] = std::uint16_t(blocksUsed_++ - set->firstBlock + 1);
    }
    Block& head = blocks_[headOf(*set, list)];
    entry = &head.entry[head.count++];
    std::memcpy(entry->owners, owners, sizeof owners);
    entry->lower = 0;
    entry->upper = std::uint8_t(tricksLeft);
    entry->best = 0;
  }
  if (isLower) {
    if (bound > entry->lower) entry->lower = std::uint8_t(bound);
  } else if (bound < entry->upper) {
    entry->upper = std::uint8_t(bound);
  }
  if (bestSuit >= 0) entry->best = std::uint8_t(1 + bestSuit * 16 + bestFromTop);
}

}  // namespace engine
