// Deals and played cards as callers give them, read into positions.
#include "library/deal_position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// No voids at the start; North runs out of diamonds on their third round.
const char kDeal[] = "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98";
// Played with South (2) on lead, these are two complete tricks and the first two cards of a third.
// North is next and has no diamond left, so he may ruff or discard.
const std::vector<std::string> kThreeDiamonds = {"ad", "2d", "5d", "8d", "kd",
                                                 "3d", "6d", "9d", "qd", "4d"};

// Takes the list by value and returns the longer copy, so the shared list stays as it is and calls
// can be nested.
std::vector<std::string> plus(std::vector<std::string> cards, const std::string& card) {
  cards.push_back(card);
  return cards;
}

// An index is 13 times the suit (spades, hearts, diamonds, clubs) plus the rank counted down from
// the ace: the ten of hearts is 13 + 4 = 17, the queen of diamonds 26 + 2 = 28.
TEST(DealPosition, CardNames) {
  struct Case {
    const char* name;
    int index;
  };
  // Suit and rank may come in either order and either case. A ten is written with a T, so "10s"
  // gives -1 like any other text that is not a card.
  const Case cases[] = {{"as", 0},  {"SA", 0},  {"2s", 12}, {"th", 17},  {"Ht", 17},
                        {"2c", 51}, {"c2", 51}, {"qd", 28}, {"10s", -1}, {"a", -1},
                        {"xs", -1}, {"sx", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(ddsolve::cardIndexOf(c.name), c.index) << c.name;
}

TEST(DealPosition, TricksGoToTheirWinners) {
  struct Case {
    int strain, leader;
    std::vector<std::string> played;
    int mover;
  };
  // Strain 0 is spades, 1 hearts and 4 notrump. After three diamond leads and North's jack of
  // spades the turn is East's (1). East's ten completes the trick: with spades as trumps North (0)
  // has won it, at notrump South's queen has and 2 leads.
  const Case cases[] = {
      {4, 3, {}, 3},
      {4, 3, {"2s"}, 0},
      {4, 3, {"2s", "as", "8s", "5s"}, 0},  // the highest of the suit led
      {0, 0, {"th", "ah", "5h", "2h"}, 1},
      {0, 2, plus(kThreeDiamonds, "js"), 1},
      {0, 2, plus(plus(kThreeDiamonds, "js"), "td"), 0},  // a ruff wins
      {4, 2, plus(plus(kThreeDiamonds, "js"), "td"), 2},  // a discard does not
      {1, 2, plus(plus(kThreeDiamonds, "2c"), "jd"), 2},
  };
  std::array<int, 52> deal;
  std::string error;
  ASSERT_TRUE(ddsolve::readDeal(kDeal, &deal, &error)) << error;
  for (const Case& c : cases) {
    ddsolve::Position position;
    ASSERT_TRUE(ddsolve::positionAfterPlay(deal, c.strain, c.leader, c.played, &position, &error))
        << error;
    EXPECT_EQ(position.mover, c.mover) << c.played.size() << " cards, strain " << c.strain;
    // Complete tricks leave the game, the current one is on the table.
    const size_t onTable = c.played.size() % 4;
    // In a position 0 is a card gone with a complete trick and 5 or more a card on the table.
    // Eleven cards played give 8 gone and 3 on the table; twelve give 12 and none.
    int out = 0, table = 0;
    for (int value : position.cards) out += value == 0, table += value >= 5;
    EXPECT_EQ(out, int(c.played.size() - onTable));
    EXPECT_EQ(table, int(onTable));
    std::string check;
    // What positionAfterPlay builds must also pass the check made on positions that callers hand
    // in directly.
    EXPECT_TRUE(ddsolve::checkPosition(position.cards.data(), c.strain, position.mover, &check))
        << check;
  }
}

// All cases are at notrump with West on lead. Cards are numbered from 1 across tricks: in the
// fourth case North has won the first trick with the ace and, leading to the second, no longer
// holds it.
TEST(DealPosition, RefusedPlays) {
  struct Case {
    std::vector<std::string> played;
    const char* error;
  };
  const Case cases[] = {
      {{"as"}, "card 1 (\"as\") is not in West's hand"},
      {{"2s", "th"}, "card 2 (\"th\"): North must follow suit (spades)"},
      {{"2s", "2s"}, "card 2 (\"2s\") is not in North's hand"},
      {{"2s", "as", "8s", "5s", "as"}, "card 5 (\"as\") is not in North's hand"},
      {{"xx"}, "card 1 (\"xx\") is not a card"},
  };
  std::array<int, 52> deal;
  std::string error;
  ASSERT_TRUE(ddsolve::readDeal(kDeal, &deal, &error)) << error;
  for (const Case& c : cases) {
    ddsolve::Position position;
    // Cleared so that the message of the case before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(ddsolve::positionAfterPlay(deal, 4, 3, c.played, &position, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(DealPosition, DealsFromAnySeatAndTheirFaults) {
  std::array<int, 52> fromNorth, fromEast;
  std::string error;
  ASSERT_TRUE(ddsolve::readDeal(kDeal, &fromNorth, &error));
  ASSERT_TRUE(ddsolve::readDeal(
      "E:T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98 AKQJ.T987.65.432", &fromEast, &error));
  // The hands are the same, written from East on, so the arrays must agree card for card.
  EXPECT_EQ(fromNorth, fromEast);
  ASSERT_TRUE(ddsolve::readDeal("N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ -", &fromEast,
                                &error));
  // A dash in place of a hand stands for the cards not yet dealt, here West's thirteen.
  EXPECT_EQ(fromNorth, fromEast);
  struct Case {
    const char* deal;
    const char* error;
  };
  // Some deals have two faults, which fixes the one reported: West's extra C2 also makes 53 cards,
  // but the duplicate is named, and the quotation mark in North's clubs replaces a card, but the
  // character is named.
  const Case cases[] = {
      {"N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T9",
       "the deal has 51 cards (West holds 12)"},
      {"N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T92",
       "the card C2 is dealt twice"},
      {"N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ", "the Deal has 3 hands"},
      {"X:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98",
       "the Deal does not start with a seat and ':' (\"X:AKQJ.T987.65.432 T98.AKQ.JT98.765 "
       "765.J65.AKQ.AKQJ 432.432.7432.T98\")"},
      {"N:AKQJ.T987.65.43\" T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98",
       "North's hand has '\"', not a rank"},
      {"N:AKQJ.T987.65.432\nT98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98",
       "the Deal has a line break"},
  };
  for (const Case& c : cases) {
    std::array<int, 52> cards;
    error.clear();
    EXPECT_FALSE(ddsolve::readDeal(c.deal, &cards, &error)) << c.deal;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
