// Candidate cards of the followers and the last-trick evaluation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/position.h"
#include "support/fixtures.h"

namespace {

using Item = Position::ListItem;

std::string nameOf(const Item* c) { return support::cardName(c->suit, c->rank); }

std::vector<std::string> names(Item* const* list, int count) {
  std::vector<std::string> out;
  for (int k = 0; k < count; k++) out.push_back(nameOf(list[k]));
  return out;
}

struct Holdings {
  const char* hands[4];  // players 0..3, "spades.hearts.diamonds.clubs"
  const char* lead;      // card of player 0, which leads; it stays in the lists
};

// Builds the lists with player 0 on lead and generates the candidates.
Position candidatesFor(const Holdings& h, char trump) {
  int cards[52] = {};
  for (int p = 0; p < 4; p++) place(cards, p + 1, h.hands[p]);
  cards[support::cardIndexOf(h.lead)] = 5;
  Item* table[4];
  Position::buildSuitLists(cards, 0, table);
  Position::trump = trump;
  Position frame;
  for (int j = 0; j < 4; j++) frame.order[j] = char(j);
  frame.leadSuit = uint8_t(support::cardIndexOf(h.lead) / 13);
  frame.find_suitable_cards();
  return frame;
}

TEST(Candidates, FollowersKeepTheTopOfEachRun) {
  struct Case {
    Holdings holdings;
    char trump;
    std::vector<std::string> second, third, fourth;
  };
  const Case cases[] = {
      // Touching cards are one candidate; the queen being out of play joins K and J.
      {{{"", "KJ...", "T9...", "87..."}, "5s"}, 4, {"ks"}, {"ts"}, {"8s"}},
      // The card led splits the second player's king and jack.
      {{{"", "KJ...", "3...", "2..."}, "qs"}, 4, {"ks", "js"}, {"3s"}, {"2s"}},
      // Another follower's ten splits the jack and nine.
      {{{"", "J9...", "T...", "2..."}, "5s"}, 4, {"js", "9s"}, {"ts"}, {"2s"}},
      // Void without trumps: the lowest card of each run of the side suit.
      {{{"", "K.T..", "Q...", ".AQ86.."}, "5s"}, 4, {"ks"}, {"qs"}, {"6h", "qh"}},
      // Void holding only trumps: the lowest trump of each run.
      {{{".T.", "K...", "Q...", ".Q92.."}, "5s"}, 1, {"ks"}, {"qs"}, {"2h", "qh"}},
      // Trumps led: a follower void in trumps only discards.
      {{{"", "K...", "Q...", "..2.3"}, "5s"}, 0, {"ks"}, {"qs"}, {"2d", "3c"}},
      // Lowest ruff, then the lowest card of each side suit, then the rest.
      {{{".3.3.", "K.5..", "Q...", ".642.42.2"}, "as"},
       1,
       {"ks"},
       {"qs"},
       {"2h", "2d", "2c", "4h", "4d", "6h"}},
  };
  for (const Case& c : cases) {
    const Position frame = candidatesFor(c.holdings, c.trump);
    EXPECT_EQ(names(frame.cand2, frame.count2), c.second) << c.holdings.lead;
    EXPECT_EQ(names(frame.cand3, frame.count3), c.third) << c.holdings.lead;
    EXPECT_EQ(names(frame.cand4, frame.count4), c.fourth) << c.holdings.lead;
  }
}

TEST(Candidates, EveryVoidPlayerHasItsOwnList) {
  // Nobody follows: each void hand is ordered as if handled alone.
  const Holdings h = {{"", ".AK.2.", ".Q.3.2", "..4.3"}, "as"};
  const Position frame = candidatesFor(h, 1);
  EXPECT_EQ(names(frame.cand2, frame.count2), (std::vector<std::string>{"kh", "2d"}));
  EXPECT_EQ(names(frame.cand3, frame.count3), (std::vector<std::string>{"qh", "3d", "2c"}));
  EXPECT_EQ(names(frame.cand4, frame.count4), (std::vector<std::string>{"4d", "3c"}));
}

TEST(LastTrick, SideOnLeadWinsOrLoses) {
  struct Case {
    const char* cards[4];  // players 0 (on lead) to 3
    char trump;
    int value;
  };
  const Case cases[] = {
      {{"2h", "3h", "ah", "2s"}, 0, -1},  // the partner's ace is ruffed
      {{"2h", "as", "ad", "ac"}, 4, 1},   // discards never win in notrump
      {{"kh", "2s", "3s", "ah"}, 0, 1},   // the partner overruffs
      {{"kh", "ah", "2h", "3h"}, 4, -1}, {{"2h", "3h", "4h", "5h"}, 4, -1},
      {{"2h", "3h", "5h", "4h"}, 4, 1},
  };
  for (const Case& c : cases) {
    int cards[52] = {};
    for (int p = 0; p < 4; p++) cards[support::cardIndexOf(c.cards[p])] = p + 1;
    Item* table[4];
    Position::buildSuitLists(cards, 0, table);
    Position::trump = c.trump;
    Position::buildBeats();
    Position frame;
    for (int j = 0; j < 4; j++) frame.order[j] = char(j);
    frame.child = nullptr;
    const uint32_t before = Position::nodeCount;
    EXPECT_EQ(frame.LastTrickValue(), c.value) << c.cards[0] << c.cards[1] << c.cards[2];
    EXPECT_EQ(Position::nodeCount, before + 1);
  }
}

TEST(TrickEvaluators, WinnerAndTwoTrickScore) {
  Position::trump = 0;
  Position::buildBeats();
  auto code = [](const char* name) {
    const int i = support::cardIndexOf(name);
    return static_cast<unsigned short>(Position::cardCode(i / 13, 12 - i % 13));
  };
  EXPECT_EQ(Position::WhoTake(code("2h"), code("ah"), code("3s"), code("kh")), 2);
  EXPECT_EQ(Position::WhoTake(code("2h"), code("ah"), code("3h"), code("kh")), 1);
  EXPECT_EQ(Position::Est(code("2h"), code("ah"), code("3s"), code("kh")), 1);
  // Split tricks score 0 whichever side wins the first.
  EXPECT_EQ(Position::Est(code("ah"), code("2h"), code("3h"), code("4h"), code("2d"), code("ad"),
                          code("3d"), code("4d")),
            0);
  EXPECT_EQ(Position::Est(code("2h"), code("ah"), code("3h"), code("4h"), code("ad"), code("2d"),
                          code("3d"), code("4d")),
            0);
  EXPECT_EQ(Position::Est(code("ah"), code("2h"), code("3h"), code("4h"), code("ad"), code("2d"),
                          code("3d"), code("4d")),
            2);
}

}  // namespace
