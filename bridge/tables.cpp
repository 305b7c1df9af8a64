// Start-up tables (transposition-table storage, notrump suit tables, mask
// helpers) and the per-deal tables rebuilt by every solve.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/position.h"

namespace {

// Removes the card at position p (0 = highest) from a two-bit owner pattern;
// the lower cards move up one position.
uint32_t removeAt(uint32_t pattern, int p) {
  uint32_t low = pattern & ((1u << (2 * p)) - 1);
  uint32_t high = pattern >> (2 * p + 2);
  return low | (high << (2 * p));
}

// Position of the lowest card (highest position) that owner holds.
int lowestCardOf(uint32_t pattern, int cardsLeft, int owner) {
  for (int p = cardsLeft - 1; p >= 0; p--)
    if (int((pattern >> (2 * p)) & 3) == owner) return p;
  return -1;
}

void fillMaskOrder(int* out, int& index, int depth, int below, int mask) {
  if (depth == 0) {
    out[index++] = mask;
    return;
  }
  for (int bit = (below == 13 ? 1 : 0); bit < below; bit++)
    fillMaskOrder(out, index, depth - 1, bit, mask ^ (1 << bit));
}

}  // namespace

// Plays one suit out for as long as the side on lead holds the top card.
uint16_t Position::simulateSuit(int cardsLeft, uint32_t owners) {
  int count[4] = {0, 0, 0, 0};
  for (int k = 0; k < cardsLeft; k++) count[(owners >> (2 * k)) & 3]++;
  uint32_t pattern = owners;
  int shared = 0, leaderEntry = 0, partnerEntry = 0, leaderTricks = 0, partnerTricks = 0;
  bool drop = false;
  while (cardsLeft > 0) {
    int w = int(pattern & 3);
    if (w == 1 || w == 3) break;
    count[w]--;
    cardsLeft--;
    pattern >>= 2;
    int q = w ^ 2;
    if (count[q] > 0) {
      if (w == 0)
        leaderEntry = 1;
      else
        partnerEntry = 1;
      if (drop) {
        drop = false;
        if (q == 0)
          leaderEntry = 0;
        else
          partnerEntry = 0;
      }
      pattern = removeAt(pattern, lowestCardOf(pattern, cardsLeft, q));
      count[q]--;
      cardsLeft--;
      shared++;
    } else if (w == 0) {
      leaderTricks++;
    } else {
      partnerTricks++;
    }
    for (int opponent = 1; opponent <= 3; opponent += 2) {
      if (count[opponent] == 0) continue;
      int p = lowestCardOf(pattern, cardsLeft, opponent);
      pattern = removeAt(pattern, p);
      count[opponent]--;
      cardsLeft--;
      if (p == 0) drop = true;
    }
  }
  return uint16_t(shared | leaderEntry << 4 | partnerEntry << 5 | leaderTricks << 8 |
                  partnerTricks << 12);
}

bool Position::AllocateTables() {
  trump = 4;
  if (hashTable) {
    std::free(hashTable);
    hashTable = nullptr;
  }
  hashSize = 4194304;
  hashTable = static_cast<HashBucket*>(std::malloc(sizeof(HashBucket) * size_t(hashSize)));
  if (!hashTable) {
    std::printf("couldn't allocate memory151\n");
    return false;
  }
  for (int n = 1; n <= 10; n++) {
    uint32_t entries = 1u << (2 * n);
    suitTables[n] = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * entries));
    if (!suitTables[n]) {
      // Without every table the notrump bound would read missing memory.
      std::printf("Position::AllocateTables() Allocation Error\n");
      return false;
    }
    for (uint32_t i = 0; i < entries; i++) suitTables[n][i] = simulateSuit(n, i);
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
  if (hashTable) {
    std::free(hashTable);
    hashTable = nullptr;
  }
  for (int n = 1; n <= 10; n++) {
    std::free(suitTables[n]);
    suitTables[n] = nullptr;
  }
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
