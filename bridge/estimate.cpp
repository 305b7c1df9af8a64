// Trick progression and the per-card figures of the player to move.
#include <cstdio>
#include <cstring>

#include "bridge/position.h"

namespace {

// Card a, played earlier in the trick, stays ahead of card b.
bool staysAhead(int a, int b) {
  const int suitA = a / 13, suitB = b / 13;
  if (suitA == suitB) return a < b;  // lower index is the higher rank
  // A card of another suit overtakes only as a trump. At no trump, trump is 4 and matches no suit.
  return suitB != Position::trump;
}

int sideOf(int player) { return player & 1; }

// The figure of a card not yet solved; the card's own solve below replaces
// it (a plain placeholder, unrelated to the search's kUndecided).
const int kFigurePending = 100;

}  // namespace

// Moves the turn on after a card has been laid. leader must still be the leader of the trick on
// the table, since the cards are sorted into trick order relative to him. The array itself is not
// changed, so a full trick stays in it.
void Position::SwitchMove(int* cards, bool) {
  int card[4] = {-1, -1, -1, -1};  // by trick position
  for (int i = 0; i < 52; i++) {
    const int v = cards[i];
    if (v >= 1 && v <= 4) continue;
    for (int k = 0; k < 4; k++)
      if (v == 5 + (leader + k) % 4) card[k] = i;
  }
  if (card[3] != -1) {
    int winner;
    if (staysAhead(card[0], card[1]) && staysAhead(card[0], card[2]) &&
        staysAhead(card[0], card[3]))
      winner = 0;
    else if (!staysAhead(card[0], card[1]) && staysAhead(card[1], card[2]) &&
             staysAhead(card[1], card[3]))
      winner = 1;
    else if (!staysAhead(card[0], card[2]) && staysAhead(card[2], card[1]) &&
             staysAhead(card[2], card[3]))
      winner = 2;
    else
      winner = 3;
    // The winner is a position in the trick, so it is added to the leader: leader 3 and winner 2
    // make player 1 the next leader.
    leader = (leader + winner) % 4;
    lastPlayer = toMove;
    toMove = leader;
    for (int i = 0; i < 52; i++)
      if (cards[i] > 4 && cards[i] <= 8) lastTrick[cards[i] - 5] = i;
    return;
  }
  lastPlayer = toMove;
  // Cards are laid in order, so at most one of these tests holds. With an empty table none does,
  // and toMove stays as the caller set it.
  if (card[2] != -1 && card[3] == -1) toMove = (leader + 3) % 4;
  if (card[1] != -1 && card[2] == -1) toMove = (leader + 2) % 4;
  if (card[0] != -1 && card[1] == -1) toMove = (leader + 1) % 4;
}

void Position::SetEstimation(int index, int value) {
  if (index >= 0 && index <= 51) estimation[index] = value;
}

void Position::ClearEstimations() {
  for (int i = 0; i < 52; i++) estimation[i] = -1;
}

namespace {

// Gives the cards touching card index (same holder, same suit, nothing but
// played cards between them) the same figure.
void spreadToTouching(const int* cards, int index, int value) {
  const int holder = cards[index];
  // The modulo test stops at the suit's edge. Cards out of play are stepped over, while a table
  // card ends the run because its value differs from the holder's.
  for (int j = index + 1; j <= 51 && j % 13 != 0; j++) {
    if (cards[j] == 0) continue;
    if (cards[j] != holder) break;
    Position::SetEstimation(j, value);
  }
  for (int j = index - 1; j >= 0 && j % 13 != 12; j--) {
    if (cards[j] == 0) continue;
    if (cards[j] != holder) break;
    Position::SetEstimation(j, value);
  }
}

}  // namespace

// Gives a figure to every candidate of the player who made the best move. positionCards is the
// position before that move and playedCards the one after it; bestSuit, bestRank and the trick
// counts must still hold its result. The other candidates are each played and solved in turn.
void Position::estimateAll(const int* positionCards, const int* playedCards, char trumpStrain,
                           int trickLeader, int) {
  // The solves below reuse these statics, so the best move's result is kept here and put back at
  // the end.
  const double savedTime = solveTime;
  const int16_t savedNS = tricksNS, savedEW = tricksEW;
  const char savedSuit = bestSuit, savedRank = bestRank;
  const int savedToMove = toMove, savedLastPlayer = lastPlayer;
  int savedLastTrick[4];
  std::memcpy(savedLastTrick, lastTrick, sizeof savedLastTrick);

  // The best card is already counted, so 1 means the leader was to move and 4 the last hand.
  int onTable = 0, leadCard = -1;
  for (int i = 0; i < 52; i++) {
    if (playedCards[i] > 4) onTable++;
    if (playedCards[i] == trickLeader + 5) leadCard = i;
  }
  if (onTable == 0) return;

  Position local;
  for (int j = 0; j < 4; j++) local.order[j] = char((trickLeader + j) % 4);
  if (leadCard >= 0) {
    local.leadSuit = uint8_t(leadCard / 13);
    local.leadRank = uint8_t(12 - leadCard % 13);
  }
  if (onTable >= 2) {
    ListItem* tableCards[4];
    buildSuitLists(positionCards, trickLeader, tableCards);
    local.find_suitable_cards();
    // Table cards must stay linked while candidates are picked, as one lying between two cards of
    // a hand keeps them from being equivalent. They come out only afterwards.
    for (int k = 0; k < 3; k++)
      if (tableCards[k]) unlink(tableCards[k]);
  }

  int candidates[13];
  int count = 0;
  auto indexOf = [](const ListItem* c) { return c->suit * 13 + 12 - c->rank; };
  // The leader may play any suit, so the top of each of his runs is a candidate. This branch walks
  // the suit lists as they stand, so they must already match positionCards.
  if (onTable == 1) {
    for (int s = 0; s < 4; s++) {
      ListItem* c = suitTail[s].prev;
      while (c != &suitHead[s]) {
        if (c->owner != trickLeader) {
          c = c->prev;
          continue;
        }
        if (count < 13) candidates[count++] = indexOf(c);
        const int owner = c->owner;
        do c = c->prev;
        while (c->owner == owner);
      }
    }
  } else if (onTable >= 2 && onTable <= 4) {
    ListItem** list = onTable == 2 ? local.cand2 : onTable == 3 ? local.cand3 : local.cand4;
    count = onTable == 2 ? local.count2 : onTable == 3 ? local.count3 : local.count4;
    for (int n = 0; n < count; n++) candidates[n] = indexOf(list[n]);
  } else {
    std::printf("ASSERT file=%s line%d", "bridge/estimate.cpp", 928);
  }

  const int best = savedSuit * 13 + 12 - savedRank;
  for (int n = 0; n < count; n++) {
    const int c = candidates[n];
    const int v = positionCards[c];
    // v is the player plus one, so odd values are players 0 and 2, North-South. The best card
    // takes the known result and needs no solve.
    const int value = c == best ? ((v & 1) ? savedNS : savedEW) : kFigurePending;
    SetEstimation(c, value);
    spreadToTouching(positionCards, c, value);
  }

  int working[52];
  for (int n = 0; n < count; n++) {
    const int c = candidates[n];
    if (c == best) continue;
    // Each candidate starts from the untouched position and turn, because the previous pass
    // changed both.
    std::memcpy(working, positionCards, sizeof working);
    leader = trickLeader;
    toMove = savedToMove;
    lastPlayer = savedLastPlayer;
    const int v = positionCards[c];
    // Adding 4 moves the card from hand to table: player 2's 3 becomes 7.
    working[c] += 4;
    int tableCount = 0;
    for (int i = 0; i < 52; i++)
      if (working[i] > 4) tableCount++;
    int bonus = 0;
    // A completed trick is cleared before solving, so the solver's count cannot include it; bonus
    // adds it back if the mover's side won. With v 3 and player 0 winning, 5 further North-South
    // tricks give a figure of 6.
    if (tableCount == 4) {
      int card[4] = {-1, -1, -1, -1};
      for (int j = 0; j < 4; j++) {
        const int player = (trickLeader + j) % 4;
        for (int i = 0; i < 52; i++)
          if (working[i] == player + 5) card[j] = i;
      }
      for (int i = 0; i < 52; i++)
        if (working[i] > 4) working[i] = 0;
      int winner = 0;
      // card[winner] was always played before card[j], as staysAhead requires.
      for (int j = 1; j < 4; j++)
        if (!staysAhead(card[winner], card[j])) winner = j;
      const int winningPlayer = (trickLeader + winner) % 4;
      // This has to be set here, because SwitchMove will find an empty table and leave both alone.
      toMove = leader = winningPlayer;
      // v odd is North-South (players 0 and 2).
      if (sideOf(winningPlayer) == ((v & 1) ? 0 : 1)) bonus = 1;
    }
    SwitchMove(working, false);
    solveposition(working, trumpStrain);
    const int value = ((v & 1) ? tricksNS : tricksEW) + bonus;
    SetEstimation(c, value);
    spreadToTouching(positionCards, c, value);
  }

  solveTime = savedTime;
  tricksNS = savedNS;
  tricksEW = savedEW;
  bestSuit = savedSuit;
  bestRank = savedRank;
  toMove = savedToMove;
  lastPlayer = savedLastPlayer;
  std::memcpy(lastTrick, savedLastTrick, sizeof lastTrick);
  // Each pass may have moved leader, so it goes back to the leader of the trick under study.
  leader = trickLeader;
}
