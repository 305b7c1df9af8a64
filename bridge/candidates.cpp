// Candidate cards of the followers and the evaluation of the last trick.
#include "bridge/position.h"

// Picks the cards worth trying for the second, third and fourth player to a trick, and scores
// finished tricks from the leader's side. The candidate lists come from walking the linked suit
// lists, so those lists, order, trump and leadSuit must be set first. The walks run to the
// sentinel at the far end, whose owner of -1 also ends a run of touching cards. A score is 1 when
// the leader or third hand wins and -1 otherwise; the two-trick form combines two such results.
void Position::find_suitable_cards() {
  count2 = count3 = count4 = 0;
  int follow = 0;
  const ListItem* head = &suitHead[leadSuit];
  ListItem* cur = suitTail[leadSuit].prev;
  while (cur != head) {
    const int owner = cur->owner;
    if (owner == order[1]) {
      cand2[count2++] = cur;
      follow |= 1;
    } else if (owner == order[2]) {
      cand3[count3++] = cur;
      follow |= 2;
    } else if (owner == order[3]) {
      cand4[count4++] = cur;
      follow |= 4;
    }
    // Touching cards of one hand are equivalent: keep the top of the run.
    do cur = cur->prev;
    while (cur->owner == owner);
  }
  if (follow == 7) return;

  // Void followers: slot v (0..2) is the second, third or fourth player.
  ListItem** list[3] = {cand2, cand3, cand4};
  int* count[3] = {&count2, &count3, &count4};
  int front[3] = {0, 0, 0};
  int slotOfOwner[4] = {-1, -1, -1, -1};  // by player: his slot when void, else -1
  for (int v = 0; v < 3; v++)
    if (!(follow & (1 << v))) slotOfOwner[int(order[v + 1])] = v;

  // A void follower's ruffs are entered from the lowest up, one per run. If trump was led this
  // adds nothing, as a player void in the suit has no trump.
  if (trump != 4) {
    const ListItem* tail = &suitTail[int(trump)];
    cur = suitHead[int(trump)].next;
    while (cur != tail) {
      const int owner = cur->owner;
      const int v = slotOfOwner[owner];
      if (v < 0) {
        cur = cur->next;
        continue;
      }
      list[v][(*count[v])++] = cur;
      // Only the lowest ruff keeps its place at the front; higher ones may be swapped back by the
      // discards below.
      front[v] = 1;
      do cur = cur->next;
      while (cur->owner == owner);
    }
  }
  for (int s = 0; s < 4; s++) {
    if (s == trump || s == leadSuit) continue;
    bool firstMark[3] = {true, true, true};
    const ListItem* tail = &suitTail[s];
    cur = suitHead[s].next;
    while (cur != tail) {
      const int owner = cur->owner;
      const int v = slotOfOwner[owner];
      if (v < 0) {
        cur = cur->next;
        continue;
      }
      const int n = ++(*count[v]);
      list[v][n - 1] = cur;
      // The lowest card of each side suit moves up behind the lowest ruff. With ruffs T1 T2, then
      // A1 A2 from one suit and B1 from another, the list ends as T1 A1 B1 A2 T2.
      if (firstMark[v]) {
        ListItem* swapped = list[v][front[v]];
        list[v][front[v]] = list[v][n - 1];
        list[v][n - 1] = swapped;
        front[v]++;
        firstMark[v] = false;
      }
      do cur = cur->next;
      while (cur->owner == owner);
    }
  }
}

// Needs exactly one card left in each hand, so that the last branch can only be the fourth
// player's card.
int Position::lastTrickScore() {
  for (int suit = 0; suit < 4; suit++) {
    for (ListItem* c = suitTail[suit].prev; c != &suitHead[suit]; c = c->prev) {
      if (c->owner == order[0]) {
        leadRank = c->rank;
        leadSuit = c->suit;
      } else if (c->owner == order[1]) {
        card2 = c;
      } else if (c->owner == order[2]) {
        card3 = c;
      } else {
        card4 = c;
      }
    }
  }
  const uint16_t lead = cardCode(leadSuit, leadRank);
  const uint16_t c2 = cardCode(card2), c3 = cardCode(card3), c4 = cardCode(card4);
  if (beatsOf(lead, c2) && beatsOf(lead, c3) && beatsOf(lead, c4)) return 1;
  // The lead has already lost to some card; if that is not the third hand's, an opponent wins.
  if (beatsOf(lead, c3)) return -1;
  return beatsOf(c3, c2) && beatsOf(c3, c4) ? 1 : -1;
}

int Position::LastTrickValue() {
  nodeCount++;
  return lastTrickScore();
}

int Position::WhoTake(unsigned short c1, unsigned short c2, unsigned short c3, unsigned short c4) {
  return winnerOf(c1, c2, c3, c4);
}

int Position::Est(unsigned short c1, unsigned short c2, unsigned short c3, unsigned short c4) {
  if (beatsOf(c1, c2)) {
    if (beatsOf(c1, c3)) return beatsOf(c1, c4) ? 1 : -1;
    return beatsOf(c3, c4) ? 1 : -1;
  }
  // Second hand is ahead of third, so the trick goes to second or fourth hand, both opponents of
  // the leader.
  if (beatsOf(c2, c3)) return -1;
  return beatsOf(c3, c4) ? 1 : -1;
}

int Position::Est(unsigned short a1, unsigned short a2, unsigned short a3, unsigned short a4,
                  unsigned short b1, unsigned short b2, unsigned short b3, unsigned short b4) {
  // The winner leads the second trick, so the b cards are rotated to start with his. The result is
  // tricks won minus tricks lost for the first leader's side: 2, 0 or -2. If second hand wins and
  // his side also takes the next trick, that is -2.
  switch (WhoTake(a1, a2, a3, a4)) {
    case 0:
      return Est(b1, b2, b3, b4) + 1;
    case 1:
      return Est(b2, b3, b4, b1) == 1 ? -2 : 0;
    case 2:
      return Est(b3, b4, b1, b2) + 1;
    default:
      return Est(b4, b1, b2, b3) == 1 ? -2 : 0;
  }
}
