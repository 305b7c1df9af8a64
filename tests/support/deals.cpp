/*
 * Builds random but repeatable bridge positions from the caller's generator and renders them as
 * request bodies. A shuffled pack is dealt round the four players; for an ending, some hand cards
 * then become table cards by playing a legal trick up to the mover. Every draw goes through
 * below(), so equal generator states give equal deals.
 */
#include "support/deals.h"

#include <vector>

namespace deals {
namespace {

// The first 4 * perHand cards of a random permutation, perHand to each player.
Deal dealHands(std::mt19937& rng, int perHand) {
  std::vector<int> pack(52);
  for (int i = 0; i < 52; ++i) pack[i] = i;
  for (int i = 51; i > 0; --i) std::swap(pack[i], pack[below(rng, i + 1)]);
  Deal deal;
  // Values 1..4 name the holder; cards past the first 4 * perHand keep 0, meaning gone.
  for (int i = 0; i < 4 * perHand; ++i) deal.cards[pack[i]] = 1 + i % 4;
  return deal;
}

}  // namespace

int below(std::mt19937& rng, int n) {
  // Reject the top partial block so every residue is equally likely.
  const uint32_t limit = uint32_t(0xffffffffu / uint32_t(n)) * uint32_t(n);
  // For n = 10 the limit is 4294967290, so the six highest values are drawn again.
  uint32_t x;
  do x = uint32_t(rng());
  while (x >= limit);
  return int(x % uint32_t(n));
}

Deal randomEnding(std::mt19937& rng, int cardsPerHand, int trump, int tableCards, int mover) {
  Deal deal = dealHands(rng, cardsPerHand);
  deal.trump = trump;
  deal.mover = mover;
  // Mover 0 with 3 table cards gives leader (0 - 3 + 4) % 4 = 1.
  int leader = (mover - tableCards + 4) % 4;
  int ledSuit = -1;
  for (int i = 0; i < tableCards; ++i) {
    int player = (leader + i) % 4;
    std::vector<int> hand, following;
    for (int card = 0; card < 52; ++card) {
      if (deal.cards[card] != player + 1) continue;
      hand.push_back(card);
      if (card / 13 == ledSuit) following.push_back(card);
    }
    const std::vector<int>& choice = following.empty() ? hand : following;
    int card = choice[below(rng, int(choice.size()))];
    if (i == 0) ledSuit = card / 13;
    deal.cards[card] = 5 + player;
  }
  return deal;
}

Deal randomFullDeal(std::mt19937& rng, int trump, int leader) {
  Deal deal = dealHands(rng, 13);
  deal.trump = trump;
  deal.mover = leader;
  return deal;
}

std::string requestBody(const int* cards, int trump, int mover) {
  std::string body = "xx";
  body += char('0' + trump);
  body += char('0' + mover);
  for (int i = 0; i < 52; ++i) body += char('0' + cards[i]);
  return body;
}

}  // namespace deals
