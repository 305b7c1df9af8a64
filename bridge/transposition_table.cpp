// The transposition table: its storage (mapped zeroed, faulted in ahead by a
// second thread for full deals), clearing, and the store and probe of bounds.
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>

#include "bridge/position.h"

namespace {

// A bucket's four entries and its replacement index share one cache line, so
// that a probe or a store touches one line of memory.
static_assert(sizeof(Position::HashEntry) == 16, "an entry is a quarter of a bucket");
static_assert(sizeof(Position::HashBucket) == 64, "one bucket, one cache line");

const size_t kTableBytes = sizeof(Position::HashBucket) * size_t(Position::kHashBuckets);

// Anonymous memory comes zeroed from the system and is faulted in only where
// it is touched, so a small search never pays for the whole table.
void* mapZeroed(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  madvise(p, bytes, MADV_NOHUGEPAGE);  // why: see clearHashTable
  return p;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// A full deal's search stores all over the table, so every page of it is
// faulted in sooner or later. A second thread faults them in ahead, in large
// batches, while the search runs; the search only faults the pages it reaches
// first. It works in small chunks so that a stop is seen at once.
// POSIX threads rather than std::thread: the program then needs no C++
// runtime library loaded at start, which keeps a small request's cost low.
struct Populator {
  pthread_t thread;
  bool running = false;
  bool atExitRegistered = false;
  char* base = nullptr;
  size_t bytes = 0;
  std::atomic<bool> stop{false};
} populator;

void stopPopulator() {
  if (!populator.running) return;
  populator.stop.store(true, std::memory_order_relaxed);
  pthread_join(populator.thread, nullptr);
  populator.running = false;
}

void* populate(void*) {
  const size_t chunk = size_t(1) << 20;
  for (size_t offset = 0; offset < populator.bytes; offset += chunk) {
    if (populator.stop.load(std::memory_order_relaxed)) break;
    // Kernels before 5.14 refuse; the search then faults the pages itself.
    if (madvise(populator.base + offset, chunk, MADV_POPULATE_WRITE) != 0) break;
  }
  return nullptr;
}

// Expects no populator running (stopPopulator first).
void startPopulator(char* base, size_t bytes) {
  // Stopped at exit too, for programs that never free the tables.
  if (!populator.atExitRegistered) populator.atExitRegistered = std::atexit(stopPopulator) == 0;
  populator.base = base;
  populator.bytes = bytes;
  populator.stop.store(false, std::memory_order_relaxed);
  populator.running = pthread_create(&populator.thread, nullptr, populate, nullptr) == 0;
}

}  // namespace

void Position::releaseHashTable() {
  stopPopulator();
  if (hashTable) munmap(hashTable, kTableBytes);
  hashTable = nullptr;
}

bool Position::mapHashTable() {
  releaseHashTable();
  hashSize = kHashBuckets;
  hashTable = static_cast<HashBucket*>(mapZeroed(kTableBytes));
  if (!hashTable) {
    releaseHashTable();
    return false;
  }
  hashDirty = false;
  usedEntries = 0;
  return true;
}

// Zeroed memory is an empty table: every key[0] reads as -1 and every
// replacement slot as 0. A table that was written to is handed back to the
// system, which gives zeroed pages again where the next search touches it.
// Small pages throughout: huge pages save address translations, but on a
// virtual machine whose host takes free memory back they are slow to fault
// in (measured 0.3 to 0.7 s for the table against about 0.12 s for small
// pages), and a web server's requests mostly come after such a pause.
void Position::clearHashTable(bool wholeTableExpected) {
  stopPopulator();
  if (hashDirty) madvise(hashTable, kTableBytes, MADV_DONTNEED);
  hashDirty = false;
  usedEntries = 0;
  if (wholeTableExpected) startPopulator(reinterpret_cast<char*>(hashTable), kTableBytes);
}

void Position::storeBound(const Position& frame, int value, Bound bound) {
  HashBucket& bucket = hashTable[hashIndex(frame)];
  const int replace = replaceSlot(bucket);
  HashEntry& e = bucket.entry[replace];
  if (e.key[0] == 0) usedEntries++;
  hashDirty = true;
  e.key[0] = ~frame.key[0];
  e.key[1] = frame.key[1];
  e.key[2] = frame.key[2];
  e.check = uint16_t(uint32_t(frame.key[3]) >> 16);
  e.value = int8_t(value);
  e.lower = uint8_t((e.lower & ~1) | bound);
  const int next = replace == 3 ? 0 : replace + 1;
  bucket.entry[0].lower = uint8_t((bucket.entry[0].lower & 1) | next << 1);
}

int Position::probeBound(const Position& frame, int a) {
  const HashBucket& bucket = hashTable[hashIndex(frame)];
  const int32_t key0 = ~frame.key[0];
  const uint16_t check = uint16_t(uint32_t(frame.key[3]) >> 16);
  for (int slot = 0; slot < 4; slot++) {
    const HashEntry& e = bucket.entry[slot];
    if (e.key[0] != key0 || e.key[1] != frame.key[1] || e.key[2] != frame.key[2] ||
        e.check != check)
      continue;
    if ((e.lower & 1) == kLower) {
      if (e.value > a) return a + 2;
    } else if (e.value <= a) {
      return a;
    }
  }
  return kUndecided;
}
