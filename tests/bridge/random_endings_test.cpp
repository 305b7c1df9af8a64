// The solver against the reference on random endings: trick counts, the best
// card, and the per-card figures the report shows.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bridge/position.h"
#include "cgi/frontend.h"
#include "support/cards.h"
#include "support/deals.h"
#include "support/fixtures.h"
#include "support/reference.h"

namespace {

// cardsPerHand is also the number of tricks still to be decided, a trick already begun on the
// table included.
struct Shape {
  int cardsPerHand;
  int tableCards;
};

// googletest picks this up by argument-dependent lookup and prints it for a failing parameter.
void PrintTo(const Shape& s, std::ostream* out) {
  *out << s.cardsPerHand << " cards per hand, " << s.tableCards << " on the table";
}

class RandomEndings : public testing::TestWithParam<Shape> {};

constexpr int kEndingsPerShape = 20;

TEST_P(RandomEndings, MatchReference) {
  ensureTables();
  const Shape shape = GetParam();
  // Seeding from the shape gives each one its own repeatable endings, whichever other tests run.
  std::mt19937 rng(uint32_t(1009 * shape.cardsPerHand + 17 * shape.tableCards));
  for (int i = 0; i < kEndingsPerShape; ++i) {
    // Twenty endings take each strain four times, notrump (4) included.
    const int trump = i % 5;
    const int mover = deals::below(rng, 4);
    const deals::Deal deal =
        deals::randomEnding(rng, shape.cardsPerHand, trump, shape.tableCards, mover);
    const std::string body = deals::requestBody(deal);
    SCOPED_TRACE(body);
    const reference::Result expected = reference::solve(deal.cards.data(), trump, mover);

    ASSERT_TRUE(Position::solve(deal.cards.data(), char(trump), mover, true));
    EXPECT_EQ(Position::tricksNS + Position::tricksEW, shape.cardsPerHand);
    EXPECT_EQ(mover % 2 == 0 ? Position::tricksNS : Position::tricksEW, expected.tricks);
    const int suit = Position::bestSuit, rank = Position::bestRank;
    ASSERT_TRUE(suit >= 0 && suit < 4 && rank >= 0 && rank < 13) << suit << " " << rank;
    // Card indices run down from the ace while ranks run up to 12: suit 1, rank 11 (the king)
    // gives 13 + 12 - 11 = 14.
    const int best = suit * 13 + 12 - rank;
    // Several cards can be equally good, so the chosen card's figure is compared, not its
    // identity.
    EXPECT_EQ(expected.cardValue[best], expected.tricks) << "best card " << support::cardName(best);

    int cards[52];
    // Skips the two characters ahead of the strain digit; the text must start with strain and
    // mover.
    ASSERT_TRUE(solveWithEstimates(body.c_str() + 2, cards));
    // Checked again because the estimates run further solves, which must leave the main result in
    // place.
    EXPECT_EQ(mover % 2 == 0 ? Position::tricksNS : Position::tricksEW, expected.tricks);
    EXPECT_EQ(support::figureList(Position::estimation),
              support::figureList(expected.cardValue.data()));
  }
}

std::vector<Shape> allShapes() {
  std::vector<Shape> shapes;
  for (int n = 2; n <= 5; ++n)
    for (int k = 0; k <= 3; ++k) shapes.push_back({n, k});
  return shapes;
}

// The generated names, such as 5cards_3onTable, must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, RandomEndings, testing::ValuesIn(allShapes()),
                         [](const testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.cardsPerHand) + "cards_" +
                                  std::to_string(info.param.tableCards) + "onTable";
                         });

}  // namespace
