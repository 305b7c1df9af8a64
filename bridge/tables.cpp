// Start-up tables (notrump suit tables, mask helpers) and the per-deal tables
// rebuilt by every solve.
#include <cstdio>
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

bool Position::AllocateTables() {
  trump = 4;
  if (!mapHashTable()) {
    std::printf("couldn't allocate memory151\n");
    return false;
  }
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
  releaseHashTable();
  for (int n = 1; n <= 10; n++) suitTables[n] = nullptr;
}

// beats[earlier * 1024 + later]: a card stays ahead of a later one of its suit
// when it ranks higher, and of one of another suit unless that one is a trump.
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

// Fills rotation (see position.h); frames[0..3].order serve as scratch.
void Position::buildRotation(int trickLeader, Position* root) {
  for (int k = 0; k < 4; k++) {
    for (int j = 0; j < 4; j++) frames[k].order[j] = char((k + trickLeader + j) % 4);
    for (int i = (k + 3) % 4; i < 79; i += 4) std::memcpy(&rotation[i], frames[k].order, 4);
  }
  for (int j = 0; j < 4; j++) root->order[j] = char((trickLeader + j) % 4);
}
