// Start-up tables (transposition-table storage, notrump suit tables, mask
// helpers) and the per-deal tables rebuilt by every solve.
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/position.h"

// All ten suit tables, 1,398,100 entries, made at build time.
extern "C" const uint16_t suitTableData[];

namespace {

void fillMaskOrder(int* out, int& index, int depth, int below, int mask) {
  if (depth == 0) {
    out[index++] = mask;
    return;
  }
  for (int bit = (below == 13 ? 1 : 0); bit < below; bit++)
    fillMaskOrder(out, index, depth - 1, bit, mask ^ (1 << bit));
}

}  // namespace

namespace {

const size_t kTableBytes = sizeof(Position::HashBucket) * size_t(4194304);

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

void releaseTable() {
  stopPopulator();
  if (Position::hashTable) munmap(Position::hashTable, kTableBytes);
  Position::hashTable = nullptr;
}

}  // namespace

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

bool Position::AllocateTables() {
  trump = 4;
  releaseTable();
  hashSize = 4194304;
  hashTable = static_cast<HashBucket*>(mapZeroed(kTableBytes));
  if (!hashTable) {
    releaseTable();
    std::printf("couldn't allocate memory151\n");
    return false;
  }
  hashDirty = false;
  usedEntries = 0;
  // The suit tables are linked into the program, one after the other from one
  // card up; their pages are read in only where the probe looks.
  const uint16_t* table = suitTableData;
  for (int n = 1; n <= 10; n++) {
    suitTables[n] = table;
    table += size_t(1) << (2 * n);
  }
  for (int x = 0; x < 8192; x++) {
    int bit = 0;
    while (bit < 20 && !(x & (1 << bit))) bit++;
    lowGap[x ^ 8191] = bit;
  }
  int index = 0;
  maskOrder[index++] = 8191;
  for (int b = 0; b < 13; b++) maskOrder[index++] = 8191 ^ (1 << b);
  for (int c = 2; c <= 6; c++) fillMaskOrder(maskOrder, index, c, 13, 8191);
  return true;
}

void Position::FreeTables() {
  releaseTable();
  for (int n = 1; n <= 10; n++) suitTables[n] = nullptr;
}

void Position::buildBeats() {
  for (int s1 = 0; s1 < 4; s1++)
    for (int s2 = 0; s2 < 4; s2++)
      for (int r1 = 0; r1 < 13; r1++)
        for (int r2 = 0; r2 < 13; r2++)
          beats[(s1 * 256 + r1) * 1024 + s2 * 256 + r2] =
              s1 == s2 ? uint8_t(r1 > r2) : uint8_t(s2 != trump);
}

// Fills the pattern tables from handOwner, every mask from the one with one
// more card played at its lowest gap.
void Position::buildPatterns() {
  for (int s = 0; s < 4; s++) {
    patternLength[s * 8192 + 8191] = 0;
    patternKey[s * 8192 + 8191] = 0;
  }
  for (int s = 0; s < 4; s++) {
    int* length = patternLength + s * 8192;
    int* key = patternKey + s * 8192;
    for (int r = 1; r < 8192; r++) {
      int m = r < 4096 ? maskOrder[r] : maskOrder[r ^ 8191] ^ 8191;
      int gap = lowGap[m];
      int p = m | (m + 1);
      int owner = handOwner[s][gap];
      if (owner == -1) {
        length[m] = length[p];
        key[m] = key[p];
      } else {
        length[m] = length[p] + 2;
        key[m] = key[p] | (owner << length[p]);
      }
    }
  }
  for (int s = 0; s < 4; s++)
    for (int m = 0; m < 8192; m++) {
      int i = s * 8192 + m;
      patternOwners[i] = patternKey[i];
      patternKey[i] |= (13 - patternLength[i] / 2) << patternLength[i];
    }
}

void Position::buildRotation(int trickLeader, Position* root) {
  for (int k = 0; k < 4; k++) {
    for (int j = 0; j < 4; j++) frames[k].order[j] = char((k + trickLeader + j) % 4);
    for (int i = (k + 3) % 4; i < 79; i += 4) std::memcpy(&rotation[i], frames[k].order, 4);
  }
  for (int j = 0; j < 4; j++) root->order[j] = char((trickLeader + j) % 4);
}
