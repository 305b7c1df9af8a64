// Bringing the solver back to a fresh process's state, for a process that
// answers one request after another with its table kept mapped.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "bridge/position.h"

namespace {

template <typename T>
void zero(T& object) {
  std::memset(static_cast<void*>(&object), 0, sizeof object);
}

bool pageWritten(const char* page, size_t pageBytes) {
  const uint64_t* word = reinterpret_cast<const uint64_t*>(page);
  for (size_t i = 0; i < pageBytes / sizeof *word; i++)
    if (word[i] != 0) return true;
  return false;
}

// Zeroes every page of the table that holds anything. Only resident pages can
// (mincore), so a process that solved only endings looks at a few pages; after
// a full deal every page is resident and stays so, which spares the next full
// deal faulting the table in again.
void zeroWrittenPages(char* base, size_t bytes) {
  const size_t pageBytes = size_t(sysconf(_SC_PAGESIZE));
  const size_t pages = (bytes + pageBytes - 1) / pageBytes;
  // One byte per page; pages are never smaller than 4 KiB.
  static unsigned char
      resident[sizeof(Position::HashBucket) * size_t(Position::kHashBuckets) / 4096];
  if (pages > sizeof resident || mincore(base, bytes, resident) != 0) {
    std::memset(base, 0, bytes);
    return;
  }
  for (size_t p = 0; p < pages; p++) {
    if (!(resident[p] & 1)) continue;
    char* page = base + p * pageBytes;
    if (pageWritten(page, pageBytes)) std::memset(page, 0, pageBytes);
  }
}

}  // namespace

void Position::ResetForNextRequest() {
  if (!hashTable) return;
  // Nothing stored since the table was last cleared: it is empty already.
  const bool written = hashDirty;
  // With hashDirty false this only stops the populator and resets the count;
  // the table itself is cleared here, page by page.
  hashDirty = false;
  clearHashTable(false);
  if (written)
    zeroWrittenPages(reinterpret_cast<char*>(hashTable), sizeof(HashBucket) * size_t(hashSize));

  // Every other static as a fresh process has it after AllocateTables. The
  // start-up tables (suitTables, lowGap, maskOrder, hashSize) are what
  // AllocateTables computes every time, so they stay.
  zero(estimation);
  trump = 4;
  newDeal = 0;
  bestSuit = 0;
  bestRank = 0;
  tricksNS = 0;
  tricksEW = 0;
  solveTime = 0;
  toMove = 0;
  lastPlayer = 0;
  zero(lastTrick);
  leader = 0;
  nodeCount = 0;
  nodesAllSolves = 0;
  hashFill = 0;
  zero(lastDeal);
  zero(suitHead);
  zero(suitTail);
  zero(cardItems);
  zero(rotation);
  bestIndex = 0;
  usedEntries = 0;
  hashDirty = false;
  zero(beats);
  zero(patternLength);
  zero(patternOwners);
  zero(patternKey);
  zero(playedMask);
  zero(handOwner);
  zero(frames);
}
