// Hand-checked endings that pin down the reference solver's rules: trick
// winner, following suit, ruffing, and lookahead over several tricks.
#include "support/reference.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cards.h"

namespace {

struct Case {
  const char* name;
  int trump;
  int mover;
  const char* hands[4];  // N, E, S, W cards still in hand
  const char* table;     // current trick in playing order from its leader
  int tricks;            // expected tricks of the mover's side
  const char* values;    // every legal card of the mover with its value
};

const Case kCases[] = {
    {"high card wins", 4, 0, {"as", "ks", "2h", "3s"}, "", 1, "as=1"},
    {"ruff beats the ace", 0, 0, {"ah", "2s", "3h", "4h"}, "", 0, "ah=0"},
    {"no ruff in notrump", 4, 0, {"ah", "2s", "3h", "4h"}, "", 1, "ah=1"},
    {"discard does not win", 4, 1, {"", "ah", "", ""}, "2d 3d 4c", 1, "ah=1"},
    {"ruff on the table wins", 3, 1, {"", "ah", "", ""}, "2d 3d 4c", 0, "ah=0"},
    {"must follow suit", 1, 0, {"2s 3h", "4s 5d", "6d 7d", "8d"}, "ks", 1, "2s=1"},
    {"finesse onside", 4, 2, {"as qs", "2h 3h", "2s 4s", "ks 3s"}, "", 2, "4s=2 2s=2"},
    {"finesse offside", 4, 2, {"as qs", "ks 3s", "2s 4s", "2h 3h"}, "", 1, "4s=1 2s=1"},
    {"queen led from the ace-queen",
     4,
     0,
     {"as qs", "2h 3h", "2s 4s", "ks 3s"},
     "",
     1,
     "as=1 qs=1"},
    {"cash before losing the entry",
     4,
     0,
     {"as ks 2h", "qs js 3d", "ah 2d 3c", "4d 5d 6d"},
     "",
     3,
     "as=3 ks=3 2h=2"},
    {"fourth hand ruffs", 1, 3, {"kd", "qd", "jd", "2h ad"}, "as 2s 3s", 2, "2h=2 ad=1"},
    {"third hand ruff keeps a trick",
     0,
     2,
     {"7d", "as", "3s 4d", "5h 6d"},
     "kh ah",
     1,
     "3s=1 4d=0"},
};

std::array<int, 52> buildCards(const Case& c) {
  std::array<int, 52> cards{};
  for (int player = 0; player < 4; ++player) {
    std::istringstream in(c.hands[player]);
    for (std::string name; in >> name;) cards.at(support::cardIndex(name)) = 1 + player;
  }
  std::istringstream in(c.table);
  std::vector<std::string> table;
  for (std::string name; in >> name;) table.push_back(name);
  int leader = (c.mover - int(table.size()) + 4) % 4;
  for (size_t i = 0; i < table.size(); ++i)
    cards.at(support::cardIndex(table[i])) = 5 + (leader + int(i)) % 4;
  return cards;
}

TEST(Reference, HandCheckedEndings) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::array<int, 52> cards = buildCards(c);
    reference::Result result = reference::solve(cards.data(), c.trump, c.mover);
    EXPECT_EQ(result.tricks, c.tricks);
    std::array<int, 52> expected;
    expected.fill(-1);
    std::istringstream in(c.values);
    for (std::string item; in >> item;)
      expected.at(support::cardIndex(item.substr(0, 2))) = std::stoi(item.substr(3));
    for (int card = 0; card < 52; ++card)
      EXPECT_EQ(result.cardValue[card], expected[card]) << support::cardName(card);
  }
}

TEST(Reference, TrickWinner) {
  struct TrickCase {
    const char* cards[4];
    int trump;
    int winner;
  } cases[] = {
      {{"2s", "as", "ks", "3s"}, 4, 1},  // highest of the suit led
      {{"2s", "ah", "ad", "ac"}, 4, 0},  // off-suit aces do not count
      {{"2s", "ah", "2h", "ac"}, 1, 1},  // highest trump
      {{"as", "3d", "ks", "2d"}, 2, 1},  // first trump beats the lead
      {{"2h", "3h", "4h", "5h"}, 1, 3},  // trump led
  };
  for (const TrickCase& c : cases) {
    int played[4];
    for (int i = 0; i < 4; ++i) played[i] = support::cardIndex(c.cards[i]);
    EXPECT_EQ(reference::trickWinner(played, c.trump), c.winner) << c.cards[0] << " " << c.cards[1];
  }
}

TEST(Reference, RejectsInconsistentPositions) {
  Case uneven{"", 4, 0, {"as ks", "2s", "3s", "4s"}, "", 0, ""};
  Case fullTrick{"", 4, 0, {"", "", "", ""}, "2s 3s 4s 5s", 0, ""};
  Case outOfTurn{"", 4, 0, {"as", "ks", "qs", "js"}, "", 0, ""};
  std::array<int, 52> cards = buildCards(uneven);
  EXPECT_THROW(reference::solve(cards.data(), 4, 0), std::invalid_argument);
  cards = buildCards(fullTrick);
  EXPECT_THROW(reference::solve(cards.data(), 4, 0), std::invalid_argument);
  // North's card on the table although North is to move.
  cards = buildCards(outOfTurn);
  cards[support::cardIndex("as")] = 5;
  EXPECT_THROW(reference::solve(cards.data(), 4, 0), std::invalid_argument);
}

}  // namespace
