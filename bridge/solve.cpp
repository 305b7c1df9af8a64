// The solve entries and the driver: per-deal setup and the bisection over the
// trick count of the side to move.
#include <cstring>
#include <ctime>

#include "bridge/position.h"

// text is the request body from its third character on (the front end skips
// the first two): strain digit, player digit, 52 card digits.
bool Position::solve(const char* text, int* cards, bool newDealFlag) {
  // Each digit character becomes its value by subtracting '0'. The strain is read from text[0],
  // the player from text[1] and card i from text[2 + i]; the caller's cards array keeps the
  // decoded codes.
  char strain = char(text[0] - '0');
  int player = text[1] - '0';
  for (int i = 0; i < 52; i++) cards[i] = text[2 + i] - '0';
  return solve(cards, strain, player, newDealFlag);
}

bool Position::solve(const int* cards, char trumpStrain, int player, bool newDealFlag) {
  newDeal = newDealFlag;
  trump = trumpStrain;
  int onTable = 0;
  for (int i = 0; i < 52; i++)
    if (cards[i] >= 5 && cards[i] <= 8) onTable++;
  toMove = player;
  int first = player;
  // Each card on the table takes the leader one seat back from the player to move, and adding 3
  // modulo 4 is that step. With player 1 and two cards down, first goes 1, 0, 3, so seat 3 led.
  if (onTable >= 1 && onTable <= 3)
    for (int k = 0; k < onTable; k++) {
      first += 3;
      if (first > 3) first -= 4;
    }
  leader = first;
  return solveposition(cards, trumpStrain);
}

bool Position::solveposition(const int* cards, char trumpStrain) {
  if (!hashTable) return false;
  // s << 13 is s * 8192, the start of suit s in the pattern tables, with no card marked as played.
  for (int s = 0; s < 4; s++) playedMask[s] = s << 13;
  const int trickLeader = leader;

  bool changed = false;
  for (int i = 0; i < 52; i++) {
    int now = cards[i], before = lastDeal[i];
    // Only a card that was in one hand and is now in another marks a different deal. A card that
    // went to the table or was played does not, so the stored bounds survive from card to card of
    // one deal.
    if (now >= 1 && now <= 4 && before >= 1 && before <= 4 && now != before) {
      changed = true;
      break;
    }
  }
  if (newDeal || changed) {
    int cardsInPlay = 0;
    for (int i = 0; i < 52; i++) cardsInPlay += cards[i] >= 1 && cards[i] <= 8;
    clearHashTable(cardsInPlay > 48);
    trump = trumpStrain;
    newDeal = 0;
  }
  std::memcpy(lastDeal, cards, sizeof lastDeal);

  buildBeats();
  bestIndex = 0;
  // buildPatterns takes -1 as a card in no hand, so owners from the previous solve must be wiped
  // before it runs.
  for (int s = 0; s < 4; s++)
    for (int r = 0; r < 13; r++) handOwner[s][r] = -1;
  ListItem* tableCards[4];
  buildSuitLists(cards, trickLeader, tableCards);
  buildPatterns();
  nodeCount = 0;

  int tableSuit[4] = {-1, -1, -1, -1};
  int inPlay = 0;
  for (int i = 0; i < 52; i++) {
    int v = cards[i];
    if (v >= 1 && v <= 4) {
      inPlay++;
      continue;
    }
    // k is the card's place in the trick, counted from the leader. With leader 3, code 5 gives k =
    // 1, the second card played.
    for (int k = 0; k < 4; k++)
      if (v == (trickLeader + k) % 4 + 5) {
        inPlay++;
        tableSuit[k] = i / 13;
      }
  }
  const int t = inPlay / 4;
  for (int k = 1; k <= 13; k++) {
    frames[k].child = &frames[k - 1];
    frames[k].tricks = k;
  }
  Position* root = &frames[t];

  // The root searches play out a trick in progress; a finished trick must be
  // gathered by the caller first, so there is nothing sound to search here.
  if (tableSuit[3] != -1) {
    frames[1].child = nullptr;
    bestSuit = -1;
    bestRank = -1;
    tricksNS = 0;
    tricksEW = 0;
    solveTime = 0.0;
    hashFill = usedEntries / 4;
    return false;
  }

  root->rot = 39;  // the root's order; see rotation
  buildRotation(trickLeader, root);
  frames[1].child = nullptr;

  const clock_t start = clock();
  // The side to move is the leader's side after zero or two cards, and the other side after one or
  // three.
  bool eastWestToMove = true;
  if (leader == 0 || leader == 2) eastWestToMove = false;
  if (tableSuit[2] != -1)
    eastWestToMove = !eastWestToMove;
  else if (tableSuit[1] == -1 && tableSuit[0] != -1)
    eastWestToMove = !eastWestToMove;

  // The side to move can take low tricks and cannot take high; both ends start out trivially true.
  // The search value is tricks won minus tricks lost, so m tricks mean 2 * m - t. With t = 13 the
  // first m is 7 and a is -1, and a result of 1 or more proves seven tricks.
  int low = 0, high = t + 1;
  int capturedSuit = -1, capturedRank = -1;
  while (low + 1 < high) {
    int m = (low + high) / 2;
    int a = 2 * m - t - 2;
    int result;
    if (tableSuit[2] != -1)
      result = root->fg3(a, tableCards[0], tableCards[1], tableCards[2]);
    else if (tableSuit[1] != -1)
      result = root->fg2(a, tableCards[0], tableCards[1]);
    else if (tableSuit[0] != -1)
      result = root->fg1(a, tableCards[0]);
    else
      result = root->fg(a);
    if (result >= a + 2) {
      low = m;
      capturedSuit = bestSuit;
      capturedRank = bestRank;
    } else {
      // A success always replaces the captured card, since it proves a higher count. A failure
      // supplies one only while none is held.
      if (capturedSuit == -1) {
        capturedSuit = bestSuit;
        capturedRank = bestRank;
      }
      high = m;
    }
  }
  bestSuit = char(capturedSuit);
  bestRank = char(capturedRank);
  const clock_t end = clock();
  // clock() counts the processor time of the whole process, so page faulting by the populator
  // thread during the search is included.
  solveTime = double(end - start) / CLOCKS_PER_SEC;
  nodesAllSolves += nodeCount;

  if (eastWestToMove) {
    tricksEW = int16_t(low);
    tricksNS = int16_t(t - low);
  } else {
    tricksNS = int16_t(low);
    tricksEW = int16_t(t - low);
  }
  hashFill = usedEntries / 4;
  return true;
}
