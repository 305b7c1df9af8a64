// The probe gP: range tests, last trick, notrump quick tricks, trump tests
// and the bounds stored in the transposition table.
#include "bridge/position.h"

// Tricks the side on lead cashes at once in notrump, from the suit tables.
int Position::quickTricks() const {
  int x = 0, y = 0, z = 0, w = 0, m = 14;
  bool leaderEntrySeen = false, partnerEntrySeen = false;
  const int p0 = order[0];
  for (int suit = 0; suit < 4; suit++) {
    const int len = patternLength[playedMask[suit]];
    if (len == 0 || len > 20) continue;
    uint32_t p = uint32_t(patternOwners[playedMask[suit]]);
    const int shift = 26 - len;
    const uint32_t m1 = 0x1555555u >> shift;
    const uint32_t m2 = 0x2AAAAAAu >> shift;
    const uint32_t all = 0x3FFFFFFu >> shift;
    if (p0 == 2)
      p ^= m2;
    else if (p0 == 3)
      p ^= ((p & m1) << 1) ^ m1;
    else if (p0 == 1)
      p ^= all ^ ((p & m1) << 1);
    const uint16_t entry = suitTables[len / 2][p];
    const int leaderTricks = (entry >> 8) & 15;
    const int partnerTricks = entry >> 12;
    x += entry & 15;
    if (entry & 0x10) {
      leaderEntrySeen = true;
      if (partnerTricks < m) m = partnerTricks;
    }
    if (entry & 0x20) {
      partnerEntrySeen = true;
      w += leaderTricks;
      if (leaderTricks < m) m = leaderTricks;
    }
    y += leaderTricks;
    z += partnerTricks;
  }
  if (partnerEntrySeen)
    x += y + z - (leaderEntrySeen ? m : w);
  else
    x += y;
  return x;
}

// Can the side on lead be sure of one trick?
bool Position::sureTrick() const {
  const int p0 = order[0], p1 = order[1], p2 = order[2], p3 = order[3];
  int highestTrump[4] = {-1, -1, -1, -1};  // by player
  int topTrumpOwner = -1;
  if (trump < 4) {
    for (ListItem* c = suitTail[int(trump)].prev; c != &suitHead[int(trump)]; c = c->prev) {
      if (topTrumpOwner == -1) topTrumpOwner = c->owner;
      if (highestTrump[c->owner] == -1) highestTrump[c->owner] = c->rank;
    }
  }
  if (topTrumpOwner == p0 || topTrumpOwner == p2) return true;
  const int t1 = highestTrump[p1], t2 = highestTrump[p2], t3 = highestTrump[p3];
  for (int suit = 0; suit < 4; suit++) {
    if (suit == trump) continue;
    ListItem* top = suitTail[suit].prev;
    if (top == &suitHead[suit]) continue;
    bool holds[4] = {false, false, false, false};
    for (ListItem* c = top; c != &suitHead[suit]; c = c->prev) holds[c->owner] = true;
    const int owner = top->owner;
    if (owner == p0) {
      const bool ruff1 = !holds[p1] && t1 != -1;
      const bool ruff3 = !holds[p3] && t3 != -1;
      if (!ruff1 && !ruff3) return true;
      if (!holds[p2] && t2 != -1 && (!ruff1 || t2 > t1) && (!ruff3 || t2 > t3)) return true;
    } else if (owner == p1) {
      if (holds[p0] && !holds[p2] && t2 != -1 && (t3 == -1 || t2 > t3)) return true;
    } else if (owner == p3) {
      if (holds[p0] && !holds[p2] && t2 != -1 && (t1 == -1 || t2 > t1)) return true;
    } else {
      if (holds[p0] && t1 == -1 && t3 == -1) return true;
    }
  }
  return false;
}

int Position::trumpTests(int a) {
  if (a == -tricks) return sureTrick() ? a + 2 : kUndecided;
  // Holders of the two highest trumps and whether a lower trump remains with
  // each player.
  const ListItem* head = &suitHead[int(trump)];
  const ListItem* t1 = suitTail[int(trump)].prev;
  if (a + 2 == tricks) {
    if (t1 != head && (t1->owner == order[1] || t1->owner == order[3])) return a;
    return kUndecided;
  }
  if (a != 2 - tricks && a + 4 != tricks) return kUndecided;
  if (t1 == head || t1->prev == head) return kUndecided;
  const ListItem* t2 = t1->prev;
  bool lowerWith[4] = {false, false, false, false};
  for (const ListItem* c = t2->prev; c != head; c = c->prev) lowerWith[c->owner] = true;
  if (a == 2 - tricks) {
    const int x = order[0], y = order[2];
    if (t1->owner == t2->owner && (t1->owner == x || t1->owner == y)) return a + 2;
    if (((t1->owner == x && t2->owner == y) || (t1->owner == y && t2->owner == x)) &&
        (lowerWith[x] || lowerWith[y]))
      return a + 2;
    return kUndecided;
  }
  const int x = order[1], y = order[3];
  if (t1->owner == t2->owner && (t1->owner == x || t1->owner == y)) return a;
  if (((t1->owner == x && t2->owner == y) || (t1->owner == y && t2->owner == x)) &&
      (lowerWith[x] || lowerWith[y]))
    return a;
  return kUndecided;
}

int Position::gP(int a) {
  nodeCount++;
  if (tricks <= a) return a;
  if (a + 2 <= -tricks) return a + 2;
  if (!child) return lastTrickScore();
  for (int suit = 0; suit < 4; suit++) key[suit] = patternKey[playedMask[suit]];
  // Start loading the bucket now; the notrump bound is worked out meanwhile.
  __builtin_prefetch(&hashTable[hashIndex(*this)]);
  if (trump == 4) {
    int x = quickTricks();
    if (x > tricks) x = tricks;
    if (2 * x > tricks + a) return a + 2;
  }
  // The trump tests and a stored bound are both true bounds of the score, so
  // whichever decides first gives the same answer; the tests cost no memory
  // access, the table does.
  if (trump != 4) {
    const int decided = trumpTests(a);
    if (decided != kUndecided) return decided;
  }
  return probeBound(*this, a);
}
