// Card model: the solver's static state, the suit lists and card-array queries.
#include "bridge/position.h"

// Holds the solver's shared static state and turns a 52-entry card array into linked suit lists.
// An entry is 0 for a card out of play, 1 to 4 for one in the hand of player 0 to 3, and 5 to 8
// for that player's card on the table; the first index of a suit is its highest rank. The lists
// must be built before code walks them, while the queries at the end read the array alone.
int Position::estimation[52];
const uint16_t* Position::suitTables[11];
int Position::lowGap[8192];
int Position::maskOrder[4096];
// 0 to 3 names the trump suit; 4 means no trump.
char Position::trump;
char Position::newDeal;
char Position::bestSuit;
char Position::bestRank;
int16_t Position::tricksNS;
int16_t Position::tricksEW;
double Position::solveTime;
int Position::toMove;
int Position::lastPlayer;
// Indexed by player, not by trick position: the array index of the card he put on the last full
// trick.
int Position::lastTrick[4];
int Position::leader;
uint32_t Position::nodeCount;
uint64_t Position::nodesAllSolves;
uint32_t Position::hashFill;
int Position::lastDeal[52];
Position::ListItem Position::suitHead[4];
Position::ListItem Position::suitTail[4];
Position::ListItem Position::cardItems[4][13];
int Position::rotation[79];
int Position::bestIndex;
Position::HashBucket* Position::hashTable;
uint32_t Position::usedEntries;
bool Position::hashDirty;
uint32_t Position::hashSize;
uint8_t Position::beats[800 * 1024];
int Position::patternLength[4 * 8192];
int Position::patternOwners[4 * 8192];
int Position::patternKey[4 * 8192];
int Position::playedMask[4];
int Position::handOwner[4][13];
Position Position::frames[14];

// Links every card in play (in a hand or on the table) into its suit list in
// ascending rank, records the table cards by trick position counted from
// trickLeader, and notes the owner of every card in a hand.
void Position::buildSuitLists(const int* cards, int trickLeader, ListItem* tableCards[4]) {
  // The whole chain is relinked on each call, because an earlier build cut it after its last card
  // and unlinking changes it too.
  for (int s = 0; s < 4; s++) {
    suitHead[s].next = &cardItems[s][0];
    suitHead[s].prev = &suitHead[s];
    suitTail[s].next = &suitTail[s];
    suitHead[s].owner = -1;
    suitTail[s].owner = -1;
    cardItems[s][0].prev = &suitHead[s];
    for (int r = 1; r < 13; r++) cardItems[s][r].prev = &cardItems[s][r - 1];
    for (int r = 0; r < 12; r++) cardItems[s][r].next = &cardItems[s][r + 1];
  }
  int tableValue[4];
  for (int k = 0; k < 4; k++) {
    // With trickLeader 2 the values are 7, 8, 5, 6, so a card marked 5 (player 0) is stored as the
    // third of the trick. Positions not yet played stay null.
    tableValue[k] = 5 + (trickLeader + k) % 4;
    tableCards[k] = nullptr;
  }
  for (int s = 0; s < 4; s++) {
    ListItem* cursor = suitHead[s].next;
    ListItem* last = &suitHead[s];
    for (int r = 0; r < 13; r++) {
      int v = cards[s * 13 + 12 - r];
      if (v == 0) continue;
      // Items are filled without gaps: cardItems[s][k] is the k-th lowest card in play, not the
      // card of rank k, so rank must be read from the item.
      cursor->rank = uint8_t(r);
      cursor->suit = uint8_t(s);
      if (v >= 5) {
        cursor->owner = int8_t(v - 5);
        for (int k = 0; k < 4; k++)
          if (tableValue[k] == v) tableCards[k] = cursor;
      } else {
        cursor->owner = int8_t(v - 1);
        handOwner[s][r] = v - 1;
      }
      last = cursor;
      cursor = cursor->next;
    }
    // In an empty suit last is still the head, which joins head and tail directly.
    last->next = &suitTail[s];
    suitTail[s].prev = last;
  }
}

bool Position::hasSuit(int suit, int player, const int* cards) {
  if (suit < 0 || suit > 3) return false;
  for (int i = suit * 13; i < suit * 13 + 13; i++)
    if (cards[i] == player + 1) return true;
  return false;
}

bool Position::hasOtherSuits(int suit, int player, const int* cards) {
  for (int i = 0; i < 52; i++)
    if (i / 13 != suit && cards[i] == player + 1) return true;
  return false;
}

// Returns -1 both for an empty hand and for one with several suits.
int Position::hasOnlyOneSuit(int player, const int* cards) {
  for (int s = 0; s < 4; s++)
    if (hasSuit(s, player, cards)) return hasOtherSuits(s, player, cards) ? -1 : s;
  return -1;
}

// True when no card in another hand lies between the player's cards; a void counts as true. Played
// and table cards do not separate: for player 0, 1 0 1 2 passes and 1 2 1 fails.
bool Position::isSequence(int suit, int player, const int* cards) {
  bool seen = false;
  bool gap = false;
  for (int i = suit * 13; i < suit * 13 + 13; i++) {
    int v = cards[i];
    if (v == player + 1) {
      if (gap) return false;
      seen = true;
    } else if (v >= 1 && v <= 4 && seen) {
      gap = true;
    }
  }
  return true;
}
