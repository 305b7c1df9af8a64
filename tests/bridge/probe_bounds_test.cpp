// The probe's bounds against the reference solver: whatever gP decides at the
// start of a trick (from the notrump quick tricks, the trump tests or a stored
// bound) must hold for the true score, in every strain.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bridge/position.h"
#include "support/deals.h"
#include "support/fixtures.h"
#include "support/reference.h"

namespace {

// Every question the searches may ask the frame (a has the parity of the
// tricks left): an answer a claims score <= a, a + 2 claims score >= a + 2.
void expectBoundsHold(Position& frame, int score, const std::string& what) {
  const int tricks = frame.tricks;
  for (int a = -tricks; a <= tricks - 2; a += 2) {
    const int answer = frame.gP(a);
    if (answer == Position::kUndecided) continue;
    if (answer == a)
      EXPECT_LE(score, a) << what << ": bound a = " << a;
    else if (answer == a + 2)
      EXPECT_GE(score, a + 2) << what << ": bound a = " << a;
    else
      ADD_FAILURE() << what << ": gP(" << a << ") answered " << answer;
  }
}

// Plays one legal trick at random from the leader on and gathers it; returns
// the winner, who leads next.
int playRandomTrick(std::mt19937& rng, deals::Deal& deal) {
  int played[4];
  for (int k = 0; k < 4; k++) {
    const int player = (deal.mover + k) % 4;
    std::vector<int> hand, following;
    for (int card = 0; card < 52; card++) {
      if (deal.cards[card] != player + 1) continue;
      hand.push_back(card);
      if (k > 0 && card / 13 == played[0] / 13) following.push_back(card);
    }
    const std::vector<int>& choice = following.empty() ? hand : following;
    played[k] = choice[size_t(deals::below(rng, int(choice.size())))];
  }
  for (int card : played) deal.cards[size_t(card)] = 0;
  return (deal.mover + reference::trickWinner(played, deal.trump)) % 4;
}

// An ending of cardsPerHand cards a hand, all from the first suitsInPlay
// suits: with few suits the holdings are long, so that the quick tricks and
// their entries decide more often than in endings spread over four suits.
deals::Deal endingInSuits(std::mt19937& rng, int cardsPerHand, int suitsInPlay, int trump,
                          int leader) {
  std::vector<int> pack;
  for (int card = 0; card < 13 * suitsInPlay; card++) pack.push_back(card);
  for (size_t i = pack.size() - 1; i > 0; i--)
    std::swap(pack[i], pack[size_t(deals::below(rng, int(i) + 1))]);
  deals::Deal deal;
  for (int i = 0; i < 4 * cardsPerHand; i++) deal.cards[size_t(pack[size_t(i)])] = 1 + i % 4;
  deal.trump = trump;
  deal.mover = leader;
  return deal;
}

// Score of the side on lead, from the reference: 2t - s for t of s tricks.
int referenceScore(const deals::Deal& deal, int tricks) {
  return 2 * reference::solve(deal.cards.data(), deal.trump, deal.mover).tricks - tricks;
}

deals::Deal dealOfBody(const std::string& body) {
  deals::Deal deal;
  deal.trump = body[2] - '0';
  deal.mover = body[3] - '0';
  for (size_t card = 0; card < 52; card++) deal.cards[card] = body[4 + card] - '0';
  return deal;
}

// Positions where the notrump bound turns on which of the side's tricks an
// entry unlocks, found by a long random search; random endings of this size
// meet such a position about once in a few thousand.
TEST(ProbeBounds, HoldWhereTheEntriesDecide) {
  ensureTables();
  const char* const bodies[] = {
      "xx400340321001210004200004200004000321000000130043000000",
  };
  for (const char* body : bodies) {
    const deals::Deal deal = dealOfBody(body);
    int tricks = 0;
    for (int v : deal.cards) tricks += v != 0;
    tricks /= 4;
    ASSERT_TRUE(Position::solve(deal.cards.data(), char(deal.trump), deal.mover, true)) << body;
    Position::clearHashTable();
    expectBoundsHold(Position::frames[tricks], referenceScore(deal, tricks), body);
  }
}

TEST(ProbeBounds, NeverContradictTheReference) {
  ensureTables();
  std::mt19937 rng(4099);
  for (int trump = 0; trump <= 4; trump++)
    for (int cardsPerHand = 3; cardsPerHand <= 5; cardsPerHand++)
      for (int i = 0; i < 12; i++) {
        const int suitsInPlay = 2 + i % 3;
        deals::Deal deal =
            endingInSuits(rng, cardsPerHand, suitsInPlay, trump, deals::below(rng, 4));
        const std::string before = deals::requestBody(deal);
        SCOPED_TRACE(before);
        // The solve builds the per-deal tables and the frames; its search
        // leaves the card lists as they were.
        ASSERT_TRUE(Position::solve(deal.cards.data(), char(trump), deal.mover, true));
        Position& root = Position::frames[cardsPerHand];
        Position::clearHashTable();
        expectBoundsHold(root, referenceScore(deal, cardsPerHand), "cards alone");

        // One trick later, with the bounds that the searches of this position
        // and of the one before it stored (a solve that is no new deal keeps them).
        ASSERT_TRUE(Position::solve(deal.cards.data(), char(trump), deal.mover, true));
        deal.mover = playRandomTrick(rng, deal);
        const std::string after = deals::requestBody(deal);
        SCOPED_TRACE(after);
        ASSERT_TRUE(Position::solve(deal.cards.data(), char(trump), deal.mover, false));
        const int score = referenceScore(deal, cardsPerHand - 1);
        Position& next = Position::frames[cardsPerHand - 1];
        expectBoundsHold(next, score, "stored bounds");
        Position::clearHashTable();
        expectBoundsHold(next, score, "cards alone");
      }
}

}  // namespace
