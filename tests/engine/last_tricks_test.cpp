// The last tricks, settled apart from the search: each question answered as
// the search's own card-by-card machinery answers it, with a bound of the
// kind asked that the exact result keeps, and deciding ranks that hold for
// every position agreeing with them.
#include "engine/last_tricks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/search.h"
#include "support/deals.h"
#include "support/reference.h"

namespace {

// An ending at a trick start with perHand cards a hand, drawn from the top
// ranks of a few suits, where ranks decide most tricks.
deals::Deal crowdedEnding(std::mt19937& rng, int perHand, int trump, int leader) {
  const int suits = 1 + deals::below(rng, 4);
  const int perSuit = std::min(13, (4 * perHand + suits - 1) / suits + deals::below(rng, 5));
  std::vector<int> pack;
  for (int s = 0; s < 4; s++)
    for (int i = 0; i < perSuit && s < suits; i++) pack.push_back(13 * s + i);
  for (int i = int(pack.size()) - 1; i > 0; i--) std::swap(pack[i], pack[deals::below(rng, i + 1)]);
  deals::Deal deal;
  deal.trump = trump;
  deal.mover = leader;
  for (int i = 0; i < 4 * perHand; i++) deal.cards[pack[i]] = 1 + i % 4;
  return deal;
}

// North-South's tricks with best play.
int northSouthTricks(const int cards[52], int trump, int leader, int left) {
  const int tricks = reference::solve(cards, trump, leader).tricks;
  return leader % 2 == 0 ? tricks : left - tricks;
}

// The answer to "North-South take at least target?" is a bound the exact
// result keeps: at least the value when it reaches the target, else at most.
void expectBound(int value, int target, int exact) {
  if (value >= target)
    EXPECT_GE(exact, value) << "a lower bound of " << value << " for target " << target;
  else
    EXPECT_LE(exact, value) << "an upper bound of " << value << " for target " << target;
}

// Positions that agree with deal on every card in play at or above the
// lowest deciding rank of its suit, the other cards dealt anew among the
// same hands, as many to each hand per suit (what a table entry stands for).
std::vector<std::array<int, 52>> agreeingPositions(std::mt19937& rng, const deals::Deal& deal,
                                                   const engine::DecidingRanks& ranks, int count) {
  std::vector<std::array<int, 52>> out;
  for (int k = 0; k < count; k++) {
    std::array<int, 52> cards = deal.cards;
    for (int s = 0; s < 4; s++) {
      const int lowestDecided = ranks.suit[s] ? __builtin_ctz(ranks.suit[s]) : 13;
      std::vector<int> index, owner;
      for (int rank = 0; rank < lowestDecided; rank++) {
        const int i = 13 * s + 12 - rank;
        if (cards[i] == 0) continue;
        index.push_back(i);
        owner.push_back(cards[i]);
      }
      for (int i = int(owner.size()) - 1; i > 0; i--)
        std::swap(owner[i], owner[deals::below(rng, i + 1)]);
      for (size_t i = 0; i < index.size(); i++) cards[index[i]] = owner[i];
    }
    out.push_back(cards);
  }
  return out;
}

// With two and three tricks left, every strain, leader and target: the
// engine's answer with the last two tricks settled apart and with the
// search's own card by card (each on a table of its own, hits included).
TEST(LastTricks, AnswerAsTheSearchAndDecidingRanksHold) {
  engine::Searcher apart(std::size_t(1) << 20), searched(std::size_t(1) << 20);
  apart.lastTricksSolved = engine::kLastTricksSolved;
  searched.lastTricksSolved = 1;
  std::mt19937 rng(35);
  for (int left = 2; left <= 3; left++)
    for (int i = 0; i < 400; i++) {
      const int trump = i % 5, leader = i / 5 % 4;
      const deals::Deal deal = i % 3 == 0 ? deals::randomEnding(rng, left, trump, 0, leader)
                                          : crowdedEnding(rng, left, trump, leader);
      SCOPED_TRACE(deals::requestBody(deal));
      const int exact = northSouthTricks(deal.cards.data(), trump, leader, left);
      for (int target = 1; target <= left; target++) {
        SCOPED_TRACE("target " + std::to_string(target));
        engine::DecidingRanks ranks, searchRanks;
        ASSERT_EQ(apart.setPosition(deal.cards.data(), trump, leader), 0);
        const int value = apart.search<0>(target, &ranks);
        searched.setPosition(deal.cards.data(), trump, leader);
        const int searchValue = searched.search<0>(target, &searchRanks);
        EXPECT_EQ(value >= target, searchValue >= target);
        expectBound(value, target, exact);
        expectBound(searchValue, target, exact);
        for (const auto& cards : agreeingPositions(rng, deal, ranks, 4))
          expectBound(value, target, northSouthTricks(cards.data(), trump, leader, left));
        for (const auto& cards : agreeingPositions(rng, deal, searchRanks, 4))
          expectBound(searchValue, target, northSouthTricks(cards.data(), trump, leader, left));
      }
    }
}

}  // namespace
