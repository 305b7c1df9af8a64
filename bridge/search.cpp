// The root searches (fg, fg1, fg2, fg3) and the trick search g.
//
// Scores count from the side on lead: for s tricks left, score = 2t - s. A
// search asked with bound a answers a (score <= a) or a + 2 (score >= a + 2).
#include <cstring>

#include "bridge/position.h"

namespace {

inline void play(Position::ListItem* card) {
  Position::unlink(card);
  Position::playedMask[card->suit] ^= 1 << card->rank;
}

inline void unplay(Position::ListItem* card) {
  Position::relink(card);
  Position::playedMask[card->suit] ^= 1 << card->rank;
}

// A child's kUndecided as the parent sees it, through ~ or + 1.
inline bool undecidedValue(int value) {
  return value == ~Position::kUndecided || value == Position::kUndecided + 1;
}

}  // namespace

// Position in the trick (0 = leader) of the card that wins it.
int Position::winnerOf(uint16_t lead, uint16_t c2, uint16_t c3, uint16_t c4) {
  if (beatsOf(lead, c2)) {
    if (beatsOf(lead, c3)) return beatsOf(lead, c4) ? 0 : 3;
    return beatsOf(c3, c4) ? 2 : 3;
  }
  if (beatsOf(c2, c3)) return beatsOf(c2, c4) ? 1 : 3;
  return beatsOf(c3, c4) ? 2 : 3;
}

inline void Position::prepareChild(int winner) {
  if (winner == 0) {
    std::memcpy(child->order, order, 4);
    child->rot = rot;
  } else {
    child->rot = rot + winner;
    std::memcpy(child->order, &rotation[child->rot], 4);
  }
}

// Starts loading the table buckets that the probes of the fourth player's
// replies will read, so that their memory latencies overlap. Only a hint:
// nothing of the search depends on it.
inline void Position::prefetchReplies() const {
  if (!child->child) return;
  const uint16_t lead = cardCode(leadSuit, leadRank);
  const uint16_t c2 = cardCode(card2), c3 = cardCode(card3);
  for (int k = 0; k < count4; k++) {
    const ListItem* reply = cand4[k];
    const int winner = winnerOf(lead, c2, c3, cardCode(reply));
    int keys[4];
    for (int suit = 0; suit < 4; suit++) {
      int mask = playedMask[suit];
      if (suit == reply->suit) mask ^= 1 << reply->rank;
      keys[suit] = patternKey[mask];
    }
    __builtin_prefetch(&hashTable[bucketIndex(keys, order[winner])]);
  }
}

// The fourth player's replies with the lead, second and third cards in place,
// one pass over them: probed with gP first (kProbe), each reply left
// undecided is marked; then searched with g (the second pass), the undecided
// ones only. a is in the leader's units. Returns a + 2 when no reply refuted,
// else the first refuting value.
template <bool kProbe, bool kRecordBest>
inline int Position::replies(int a, uint8_t* undecided) {
  for (unsigned k = 0; k < unsigned(count4); k++) {
    if (!kProbe && !undecided[k]) continue;
    card4 = cand4[k];
    play(card4);
    const int winner =
        winnerOf(cardCode(leadSuit, leadRank), cardCode(card2), cardCode(card3), cardCode(card4));
    prepareChild(winner);
    int value;
    if (kProbe)
      value = (winner & 1) ? ~child->gP(~(a + 2)) : child->gP(a - 1) + 1;
    else
      value = (winner & 1) ? ~child->g(~(a + 2)) : child->g(a - 1) + 1;
    unplay(card4);
    if (kProbe) {
      if (undecidedValue(value)) continue;
      undecided[k] = 0;
    }
    if (value < a + 2) {
      if (kRecordBest) {
        bestSuit = char(card4->suit);
        bestRank = char(card4->rank);
      }
      return value;
    }
  }
  return a + 2;
}

// Every reply is probed first, and only the undecided ones are searched, and
// only when no probed reply already refuted.
template <bool kRecordBest>
inline int Position::fourthHand(int a) {
  prefetchReplies();
  uint8_t undecided[13];
  std::memset(undecided, 1, sizeof undecided);
  const int probed = replies<true, kRecordBest>(a, undecided);
  if (probed < a + 2 || !child->child) return probed;
  return replies<false, kRecordBest>(a, undecided);
}

// The third player's cards with the lead and second card in place; the root
// (kRoot) records the best card. a is in the leader's units. Returns a, or
// the first value above it.
template <bool kRoot>
inline int Position::thirdHand(int a) {
  for (unsigned j = 0; j < unsigned(count3); j++) {
    card3 = cand3[j];
    play(card3);
    const int fourth = fourthHand<false>(a);
    unplay(card3);
    if (a < fourth) {
      if (kRoot) {
        bestSuit = char(card3->suit);
        bestRank = char(card3->rank);
      }
      return fourth;
    }
  }
  return a;
}

// The second player's cards with the lead in place, from first on; the root
// (kRoot) records the best card and its index. a is in the leader's units.
// Returns a + 2, or the first value below it.
template <bool kRoot>
inline int Position::secondHand(int a, unsigned first) {
  for (unsigned i = first; i < unsigned(count2); i++) {
    card2 = cand2[i];
    play(card2);
    const int third = thirdHand<false>(a);
    unplay(card2);
    if (third < a + 2) {
      if (kRoot) {
        bestSuit = char(card2->suit);
        bestRank = char(card2->rank);
        bestIndex = int(i);
      }
      return third;
    }
  }
  return a + 2;
}

// Tries one lead card against every reply; returns its value (a or a + 2).
inline int Position::searchLead(ListItem* lead, int a, bool computeCandidates) {
  leadRank = lead->rank;
  if (computeCandidates) find_suitable_cards();
  play(lead);
  const int leadValue = secondHand<false>(a, 0);
  unplay(lead);
  return leadValue;
}

int Position::fg(int a) {
  for (leadSuit = 0; leadSuit < 4; leadSuit++)
    for (ListItem* c = suitTail[leadSuit].prev; c != &suitHead[leadSuit]; c = c->prev)
      if (c->owner == order[0]) {
        bestSuit = char(leadSuit);
        bestRank = char(c->rank);
      }
  if (!child) return LastTrickValue();

  for (leadSuit = 0; leadSuit < 4; leadSuit++) {
    bool candidatesReady = false;
    for (ListItem* lead = suitTail[leadSuit].prev; lead != &suitHead[leadSuit]; lead = lead->prev) {
      // Only the top card of each of the leader's runs is tried.
      if (lead->owner != order[0] || lead->next->owner == order[0]) continue;
      // The followers' candidates depend only on the suit led: once per suit.
      const int second = searchLead(lead, a, !candidatesReady);
      candidatesReady = true;
      if (second > a) {
        bestRank = char(leadRank);
        bestSuit = char(leadSuit);
        return a + 2;
      }
    }
  }
  return a;
}

int Position::fg1(int a, ListItem* leadCard) {
  leadSuit = leadCard->suit;
  leadRank = leadCard->rank;
  relink(leadCard);
  find_suitable_cards();
  unlink(leadCard);
  bestSuit = char(cand2[bestIndex]->suit);
  bestRank = char(cand2[bestIndex]->rank);
  if (!child) return -LastTrickValue();

  // The bisection raises its target only after a success, so the cards
  // before the one that succeeded last failed an easier target already.
  return -secondHand<true>(-a - 2, unsigned(bestIndex));
}

int Position::fg2(int a, ListItem* leadCard, ListItem* secondCard) {
  leadSuit = leadCard->suit;
  leadRank = leadCard->rank;
  relink(leadCard);
  relink(secondCard);
  find_suitable_cards();
  unlink(leadCard);
  unlink(secondCard);
  bestSuit = char(cand3[0]->suit);
  bestRank = char(cand3[0]->rank);
  card2 = secondCard;
  if (!child) return LastTrickValue();

  return thirdHand<true>(a);
}

int Position::fg3(int a, ListItem* leadCard, ListItem* secondCard, ListItem* thirdCard) {
  leadSuit = leadCard->suit;
  leadRank = leadCard->rank;
  relink(leadCard);
  relink(secondCard);
  relink(thirdCard);
  find_suitable_cards();
  unlink(leadCard);
  unlink(secondCard);
  unlink(thirdCard);
  bestSuit = char(cand4[0]->suit);
  bestRank = char(cand4[0]->rank);
  card2 = secondCard;
  card3 = thirdCard;
  if (!child) return -LastTrickValue();
  return -fourthHand<true>(-a - 2);
}

int Position::g(int a) {
  nodeCount++;
  for (int suit = 0; suit < 4; suit++) key[suit] = patternKey[playedMask[suit]];
  {
    // The store on the way out reads this bucket: start loading it early.
    __builtin_prefetch(&hashTable[hashIndex(*this)]);
  }
  const int me = order[0];
  ListItem* resume[4];

  // First pass: the highest card of each suit.
  for (leadSuit = 0; leadSuit < 4; leadSuit++) {
    ListItem* head = &suitHead[leadSuit];
    ListItem* lead = suitTail[leadSuit].prev;
    while (lead != head && lead->owner != me) lead = lead->prev;
    if (lead == head) {
      resume[leadSuit] = head;
      continue;
    }
    const int value = searchLead(lead, a, true);
    if (value > a) {
      storeBound(*this, value, kLower);
      return value;
    }
    ListItem* stop = lead->prev;
    while (stop != head && stop->owner == me) stop = stop->prev;
    resume[leadSuit] = stop == head ? head : stop->prev;
  }

  // Second pass: the remaining cards, top of each run only.
  for (leadSuit = 0; leadSuit < 4; leadSuit++) {
    ListItem* head = &suitHead[leadSuit];
    bool needCandidates = true;
    ListItem* lead = resume[leadSuit];
    while (lead != head) {
      if (lead->owner != me) {
        lead = lead->prev;
        continue;
      }
      const int value = searchLead(lead, a, needCandidates);
      needCandidates = false;
      if (value > a) {
        storeBound(*this, value, kLower);
        return value;
      }
      lead = lead->prev;
      while (lead != head && lead->owner == me) lead = lead->prev;
    }
  }
  storeBound(*this, a, kUpper);
  return a;
}
