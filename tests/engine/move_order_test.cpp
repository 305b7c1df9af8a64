// The follow order's first card: firstFollowMove finds by rules the card
// that scoring and sorting every card puts first.
#include "engine/move_order.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/cards.h"
#include "support/fixtures.h"

namespace {

// Turns the run-time place into the template argument firstFollowMove needs. Anything but 1 or 2
// ends in the default case, so the caller must have ruled out a place of 0 or less.
engine::Move firstFollowAt(int place, const engine::PlayState& play) {
  switch (place) {
    case 1:
      return engine::firstFollowMove<1>(play);
    case 2:
      return engine::firstFollowMove<2>(play);
    default:
      return engine::firstFollowMove<3>(play);
  }
}

TEST(MoveOrder, FirstFollowMoveIsTheFollowOrdersFirst) {
  // Trump 0 is spades, and mover counts 0 to 3 from North.
  struct Case {
    const char* what;
    int trump, mover;
    const char* hand[4];   // N, E, S, W: "spades.hearts.diamonds.clubs"
    const char* table[4];  // the cards played to the current trick
    const char* first;     // the card both put first (a run by its top card)
  };
  const int nt = engine::kNotrump;
  // Each case is a three-card ending led by North, counting the cards on the table, so mover
  // equals the number of cards already played. In the fourth-hand case the ace, two and three are
  // on the table and West holds the king and four. No spade between those two is in play, so they
  // form one run, named by its king.
  const Case cases[] = {
      {"second hand low: partner last beats all",
       nt,
       1,
       {".AK..", "Q2.2..", "..AKQ.", "A43..."},
       {"5...", "", "", ""},
       "2s"},
      {"second hand wins cheaply above third hand",
       nt,
       1,
       {".AK..", "K92...", "J..AK.", "...432"},
       {"5...", "", "", ""},
       "ks"},
      {"the cheapest winner, though third hand beats it",
       nt,
       1,
       {".AK..", "K92...", "A..QJ.", "...432"},
       {"5...", "", "", ""},
       "ks"},
      {"second hand low under third hand's top two",
       nt,
       1,
       {".AK..", "Q92...", "AK..Q.", "...432"},
       {"5...", "", "", ""},
       "2s"},
      {"the cheapest winner where partner holds the second top card",
       nt,
       1,
       {".AK..", "Q92...", "AJ..Q.", "K...32"},
       {"5...", "", "", ""},
       "9s"},
      {"third hand low under partner's sure winner",
       nt,
       2,
       {".KQ..", ".J2..", "K43...", "Q...32"},
       {"A...", "2...", "", ""},
       "4s"},
      {"fourth hand's lowest run reaches the king",
       nt,
       3,
       {".AK..", "..AK.", "...AK", "K4.2.."},
       {"A...", "2...", "3...", ""},
       "ks"},
      {"ruff above the later ruff",
       0,
       1,
       {"..QJ.", "Q2...3", "J..AK.", "AK.J.."},
       {".K..", "", "", ""},
       "qs"},
      {"ruff low when no one overruffs",
       0,
       1,
       {"9..Q.", "Q2...3", ".Q.AK.", "AK.J.."},
       {".K..", "", "", ""},
       "2s"},
      {"discard from the longest suit",
       nt,
       1,
       {".AK..", ".2.32.", "K.QJ..", "Q...AK"},
       {"A...", "", "", ""},
       "3d"},
      {"no trump on partner's winner",
       0,
       2,
       {"..QJ.", "..AK.", "2...32", "3.K..4"},
       {".A..", ".2..", "", ""},
       "3c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 0 marks a card out of play, 1 to 4 the hand holding it, and 5 to 8 the seat that has played
    // it to the current trick.
    int cards[52] = {};
    for (int p = 0; p < 4; p++) {
      place(cards, 1 + p, c.hand[p]);
      place(cards, 5 + p, c.table[p]);
    }
    engine::PlayState play;
    const int place = play.set(cards, c.trump, c.mover);
    ASSERT_GT(place, 0);
    engine::Move list[13];
    // A fresh history for each case, so the expected card cannot depend on cases run before it.
    const engine::LeadHistory history;
    // At least one move must come back, or list[0] below would be read without having been filled.
    ASSERT_GT(engine::orderedMoves(play, history, place, list), 0);
    const engine::Move first = firstFollowAt(place, play);
    // Both answers are held against the card written in the case rather than against each other,
    // so an error they share still fails.
    EXPECT_EQ(support::cardName(first.suit, first.rank), c.first);
    EXPECT_EQ(support::cardName(list[0].suit, list[0].rank), c.first);
  }
}

}  // namespace
