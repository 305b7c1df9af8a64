// Per-card figures on small fixtures where the grouping of touching cards
// and the completion of a trick decide the answer; every figure is also
// checked against the reference solver.
#include <gtest/gtest.h>

#include <string>

#include "bridge/position.h"
#include "cgi/frontend.h"
#include "support/fixtures.h"
#include "support/reference.h"

namespace {

struct Case {
  const char* name;
  const char* hands[4];  // North, East, South, West: "spades.hearts.diamonds.clubs"
  const char* table[3];  // cards on the table, from the leader on
  int leader;
  int trump;
  const char* figures;  // the report's list, e.g. "ks=1,qs=1,"
};

TEST(Estimates, TouchingCardsAndCompletedTricks) {
  ensureTables();
  const Case cases[] = {
      {"jack in another hand splits the run",
       {"..AKQ.", "A3.2..", "KQT...", "J98..."},
       {},
       2,
       4,
       "ks=1,qs=1,ts=0,"},
      {"jack out of play joins the run",
       {"..AKQ.", "A3.2..", "KQT...", "98.3.."},
       {},
       2,
       4,
       "ks=1,qs=1,ts=1,"},
      {"jack on the table splits the run",
       {"KQT...", "A3.2..", "..AKQ.", "98..."},
       {"js"},
       3,
       4,
       "ks=1,qs=1,ts=0,"},
      {"no spreading from the two of spades to the ace of hearts",
       {"..32.", "...32", "2.A..", "AK..."},
       {},
       2,
       4,
       "2s=0,ah=1,"},
      {"completing a trick won by either side",
       {".3..", ".4..", "A4...", ".2.."},
       {"5s", "2s", "3s"},
       3,
       4,
       "as=2,4s=0,"},
      {"a ruff completes the trick for the mover's side",
       {".3..", "..4.", ".A..2", ".2.."},
       {"as", "2s", "3s"},
       3,
       3,
       "ah=1,2c=2,"},
  };
  for (const Case& c : cases) {
    int cards[52] = {};
    for (int p = 0; p < 4; p++) place(cards, p + 1, c.hands[p]);
    int tableCount = 0;
    for (const char* card : c.table) {
      if (!card) break;
      cards[support::cardIndexOf(card)] = (c.leader + tableCount) % 4 + 5;
      tableCount++;
    }
    const int mover = (c.leader + tableCount) % 4;
    std::string text = std::to_string(c.trump) + std::to_string(mover);
    for (int v : cards) text += char('0' + v);
    int solved[52];
    ASSERT_TRUE(solveWithEstimates(text.c_str(), solved)) << c.name;
    EXPECT_EQ(support::figureList(Position::estimation), c.figures) << c.name;
    const reference::Result expected = reference::solve(cards, c.trump, mover);
    for (int i = 0; i < 52; i++)
      EXPECT_EQ(Position::estimation[i], expected.cardValue[i]) << c.name;
  }
}

}  // namespace
