// The cut-offs: each position is decided by the named cut-off before any
// card is searched, and its bound agrees with the exact answer.
#include "engine/cutoffs.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/search.h"
#include "support/fixtures.h"
#include "support/reference.h"

namespace {

using notation::seatAt;
using notation::strainAt;

struct Hands {
  const char* hand[4];   // N, E, S, W: "spades.hearts.diamonds.clubs"
  const char* table[4];  // the cards on the table of the current trick, likewise
};

void cardsOf(const Hands& h, int cards[52]) {
  for (int i = 0; i < 52; i++) cards[i] = 0;
  for (int p = 0; p < 4; p++) {
    place(cards, 1 + p, h.hand[p]);
    place(cards, 5 + p, h.table[p]);
  }
}

TEST(Cutoffs, EachDecidesItsPosition) {
  struct Case {
    const char* cutoff;
    engine::CutoffStage stage;
    int trump, mover;
    int target;  // the question: North-South take at least target tricks?
    Hands hands;
  };
  using engine::CutoffStage;
  const Case cases[] = {
      {"top trumps",
       CutoffStage::kBeforeTable,
       0,
       0,
       3,
       {{"AKQ...", ".AKQ..", "..AKQ.", "...AKQ"}, {"", "", "", ""}}},
      // Trump length counts from four tricks left on. North's four trumps
      // less the one East's ace can beat: three tricks.
      {"trump length",
       CutoffStage::kAfterTable,
       0,
       0,
       3,
       {{"5432...", "A.432..", "...5432", "..5432."}, {"", "", "", ""}}},
      // East's four trumps less the one North's ace can beat: North-South
      // take one trick at most.
      {"opponents' trump length",
       CutoffStage::kAfterTable,
       0,
       0,
       2,
       {{"A.432..", "5432...", "..5432.", "...5432"}, {"", "", "", ""}}},
      {"opponents' sure tricks",
       CutoffStage::kBeforeTable,
       engine::kNotrump,
       0,
       1,
       {{"..32.", "..AK.", "...32", "...AK"}, {"", "", "", ""}}},
      // Quick tricks count only from four tricks left on.
      // North-South need all three tricks, but East's jack of spades
      // outranks North's ten: one of East's trumps wins.
      {"opponents' sure tricks",
       CutoffStage::kBeforeTable,
       0,
       0,
       3,
       {{"AT...A", "KJ.2..", "...KQJ", "..432."}, {"", "", "", ""}}},
      // East has more trumps than North-South together.
      {"opponents' sure tricks",
       CutoffStage::kBeforeTable,
       0,
       0,
       3,
       {{"AK...A", "943...", "...KQJ", "..432."}, {"", "", "", ""}}},
      // North-South head only spades, two in each hand: two tricks, then
      // they must lead a heart or a diamond.
      {"opponents' sure tricks",
       CutoffStage::kBeforeTable,
       engine::kNotrump,
       0,
       3,
       {{"AK.2..", ".AKQ..", "QJ..2.", "..AKQ."}, {"", "", "", ""}}},
      {"quick tricks",
       CutoffStage::kAfterTable,
       engine::kNotrump,
       0,
       4,
       {{"AKQJ...", ".AKQJ..", "..5432.", "...AKQJ"}, {"", "", "", ""}}},
      // Top cards split between North and South: the ace first, then the
      // two to South's king and queen.
      {"quick tricks",
       CutoffStage::kAfterTable,
       engine::kNotrump,
       0,
       3,
       {{"A32...2", "JT.AK..", "KQ4.3..", "98..AK."}, {"", "", "", ""}}},
      // South discards two diamonds on North's top spades, then takes the
      // club ace.
      {"quick tricks",
       CutoffStage::kAfterTable,
       engine::kNotrump,
       0,
       3,
       {{"AK...32", "QJ.AK..", "..432.A", "T9..AK."}, {"", "", "", ""}}},
      // The top hearts split between the hands, as long as each other: the
      // king and queen, then the jack over the seven, and the ace.
      {"quick tricks",
       CutoffStage::kAfterTable,
       engine::kNotrump,
       0,
       4,
       {{".KQ74..", "5.862..", ".AJ53..", "AKQJ..."}, {"", "", "", ""}}},
      // North's bare king overtaken by the ace, and South's queen and jack.
      {"quick tricks",
       CutoffStage::kAfterTable,
       engine::kNotrump,
       0,
       3,
       {{"K.432..", "T98.A..", "AQJ.5..", "765.K.."}, {"", "", "", ""}}},
      // The spade ace first, South following with his only card outside
      // clubs, then four clubs of both hands.
      {"quick tricks",
       CutoffStage::kAfterTable,
       engine::kNotrump,
       0,
       5,
       {{"A...KQ74", "KQ...862", "2...AJ53", "JT9.AK.."}, {"", "", "", ""}}},
      // East's trump waits for the fourth heart: three rounds first.
      {"quick tricks",
       CutoffStage::kAfterTable,
       0,
       0,
       3,
       {{".KQ74..", "2.862..", ".AJ53..", "..AKQJ."}, {"", "", "", ""}}},
      {"side wins the trick",
       CutoffStage::kSecondHand,
       engine::kNotrump,
       1,
       1,
       {{".2..", "K.3..", "Q.4..", "J.5.."}, {"A...", "", "", ""}}},
      {"opponents win the trick",
       CutoffStage::kSecondHand,
       engine::kNotrump,
       1,
       2,
       {{".A..", "A.2..", "3.3..", "4.4.."}, {"2...", "", "", ""}}},
      // East wins the trick with the ace and cashes the king after it.
      {"opponents win the trick",
       CutoffStage::kSecondHand,
       engine::kNotrump,
       1,
       1,
       {{".Q..", "AK...", ".32..", ".54.."}, {"2...", "", "", ""}}},
  };
  engine::Solver solver(std::size_t(1) << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cutoff) + ", " + c.hands.hand[0]);
    int cards[52];
    cardsOf(c.hands, cards);
    engine::PlayState play;
    const int place = play.set(cards, c.trump, c.mover);
    const engine::Question q = engine::questionOf(play, c.target);
    // No earlier stage decides first.
    if (c.stage == CutoffStage::kAfterTable) {
      EXPECT_EQ(engine::decidingCutoff(CutoffStage::kBeforeTable, play, q).name, nullptr);
    }
    const engine::CutoffDecision decision = engine::decidingCutoff(c.stage, play, q);
    ASSERT_NE(decision.name, nullptr);
    EXPECT_EQ(std::string(decision.name), c.cutoff);

    // The bound is sound: a lower bound when it reaches the target, else an
    // upper one.
    const int moverTricks = solver.tricks(cards, strainAt(c.trump), seatAt(c.mover));
    const int northSouth = c.mover % 2 == 0 ? moverTricks : play.tricksLeft() - moverTricks;
    if (decision.bound >= c.target) {
      EXPECT_GE(northSouth, decision.bound);
    } else {
      EXPECT_LE(northSouth, decision.bound);
    }

    // The search asks it: one node, and the cut-off's bound.
    engine::Searcher searcher(std::size_t(1) << 20);
    ASSERT_EQ(searcher.setPosition(cards, c.trump, c.mover), place);
    engine::DecidingRanks ranks;
    EXPECT_EQ(searcher.searchAt(place, c.target, &ranks), decision.bound);
    EXPECT_EQ(searcher.nodes, 1u);
  }
}

// Positions a cut-off must not decide: near misses of the ones above,
// where North-South take every trick (by the tests' plain minimax).
TEST(Cutoffs, NearMissesLeftToTheSearch) {
  struct Case {
    const char* why;
    int trump, mover;
    int target;  // North-South take at least target tricks: the exact answer is yes
    Hands hands;
  };
  const Case cases[] = {
      // East's king and nine each meet a higher trump of North-South: on
      // North's queen he plays the king under South's ace, or the nine, and
      // the ace draws the king later.
      {"trumps matched from the top",
       0,
       0,
       2,
       {{"QT...", "K9...", "A2...", ".32.."}, {"", "", "", ""}}},
      // North's three trumps less East's ace and king make one trick, and
      // South's trump none: a hand's trumps count alone, the side's two
      // hands do not add (a diamond makes the second trick).
      {"one hand's trumps at a time",
       0,
       0,
       2,
       {{"543.2..", "AK.43..", "2..AKQ.", "...5432"}, {"", "", "", ""}}},
      // East's ace and king beat North's queen and a low trump: North's
      // three trumps count one trick (the heart ace makes the second).
      {"higher trumps beat lower ones too",
       0,
       0,
       2,
       {{"Q32.A..", "AK.32..", "...KQJ2", "..5432."}, {"", "", "", ""}}},
      // North's third spade makes a third lead of the suit.
      {"as many leads as tricks",
       engine::kNotrump,
       0,
       3,
       {{"AK2...", ".AKQ..", "QJ..2.", "..AKQ."}, {"", "", "", ""}}},
      // The king alone falls under the ace.
      {"a bare trump under the ace",
       0,
       0,
       3,
       {{"AT...A", "K.32..", "...KQJ", "..432."}, {"", "", "", ""}}},
      // With trumps North-South hold more cards of suits East-West head
      // (North's two spades, South's heart and club) than tricks are left,
      // yet a crossruff draws East-West's top cards: the spade queen ruffed,
      // the heart five ruffed, and the spade three is the last one left.
      {"a crossruff draws the opponents' top cards",
       2,
       0,
       3,
       {{"Q3..4.", "9.T..A", ".5.K.5", "K.9..4"}, {"", "", "", ""}}},
      // West's heart ace must fall to North's ruff or let the king win:
      // the hearts come good, though West holds two of them and North-South
      // one trump.
      {"a top card ruffed out of the longer hand",
       3,
       2,
       4,
       {{"3..73.K", "6..QT5.", "A.KQJ..", "Q9.A2.."}, {"", "", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int cards[52];
    cardsOf(c.hands, cards);
    engine::PlayState play;
    play.set(cards, c.trump, c.mover);
    const engine::Question q = engine::questionOf(play, c.target);
    EXPECT_EQ(engine::decidingCutoff(engine::CutoffStage::kBeforeTable, play, q).name, nullptr);
    EXPECT_EQ(engine::decidingCutoff(engine::CutoffStage::kAfterTable, play, q).name, nullptr);
    const int moverTricks = reference::solve(cards, c.trump, c.mover).tricks;
    const int northSouth = c.mover % 2 == 0 ? moverTricks : play.tricksLeft() - moverTricks;
    EXPECT_GE(northSouth, c.target);
  }
}

// Positions where the side on lead falls short of the target although it
// holds the top cards of a suit in both hands: no cut-off may decide them
// for it.
TEST(Cutoffs, QuickTricksThatAreNot) {
  struct Case {
    const char* why;
    int trump, mover;
    int target;  // North-South take at least target tricks: the exact answer is no
    Hands hands;
  };
  const Case cases[] = {
      // After the ace and king South's queen and jack have no entry.
      {"a blocked suit",
       engine::kNotrump,
       0,
       4,
       {{"AK.32..", "T98.A..", "QJ32...", "7.KQJ.."}, {"", "", "", ""}}},
      // East's queen follows four rounds over his ten, nine and eight: the
      // side has three cards above the ten.
      {"an opponent's card that outlasts the side's",
       engine::kNotrump,
       0,
       4,
       {{".K743..", ".QT98..", ".AJ52..", "AKQJ..."}, {"", "", "", ""}}},
      // East ruffs the second heart, or his king of trumps wins.
      {"an opponent who ruffs",
       0,
       0,
       4,
       {{".KQ74..", "K2.8..2", "AQ.AJ..", "..AKQJ."}, {"", "", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int cards[52];
    cardsOf(c.hands, cards);
    engine::PlayState play;
    play.set(cards, c.trump, c.mover);
    const engine::Question q = engine::questionOf(play, c.target);
    for (const engine::CutoffStage stage :
         {engine::CutoffStage::kBeforeTable, engine::CutoffStage::kAfterTable}) {
      const engine::CutoffDecision decision = engine::decidingCutoff(stage, play, q);
      EXPECT_EQ(decision.name, nullptr) << decision.name;
    }
    const int moverTricks = reference::solve(cards, c.trump, c.mover).tricks;
    const int northSouth = c.mover % 2 == 0 ? moverTricks : play.tricksLeft() - moverTricks;
    EXPECT_LT(northSouth, c.target);
  }
}

}  // namespace
