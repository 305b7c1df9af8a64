// The constraint arguments of the simulations: every form, against a deal
// that meets it and one that does not, and the refusals, each naming the
// argument.
#include "notation/deal_constraints.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/dealer.h"
#include "notation/pbn.h"

namespace {

// Wraps the text in a Deal tag and runs it through the PBN reader, so the checks below work on
// cards in the form a PBN file yields.
engine::DealCards dealOf(const std::string& text) {
  const std::vector<pbn::Board> boards = pbn::read("[Deal \"" + text + "\"]\n");
  // EXPECT and not ASSERT: the fatal GoogleTest macros return without a value, so they compile
  // only in functions returning void.
  EXPECT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].error, "") << text;
  return boards[0].cards;
}

// North 17 points 4-3-3-3, East 10 points 0-6-3-4, South 9 points
// 5-3-2-3, West 4 points 4-1-5-3.
const char kDeal[] = "N:AKQ2.K43.J92.A87 .AQJ987.KT3.9432 JT987.T65.Q4.KQJ 6543.2.A8765.T65";

TEST(DealConstraints, EveryFormAgainstADealThatMeetsItAndOneThatDoesNot) {
  struct Case {
    const char* argument;
    const char* meets;     // a deal it allows
    const char* violates;  // a deal it does not
  };
  // The same hands one seat further round: each constraint fails there.
  const char* other = "N:.AQJ987.KT3.9432 JT987.T65.Q4.KQJ 6543.2.A8765.T65 AKQ2.K43.J92.A87";
  // Sums for a pair add both hands: NS holds 17 + 9 = 26 points in kDeal but 10 + 4 = 14 in the
  // other deal, and EW holds 3 + 5 = 8 diamonds against 2 + 3 = 5. Letter case and the order of a
  // pair's seats do not matter.
  const Case cases[] = {
      {"N=AKQ2.K43.J92.A87", kDeal, other},
      {"n=akq2.k43.j92.a87", kDeal, other},
      {"S=JT987...", kDeal, other},
      {"E=-.AQ..", kDeal, other},  // given cards and a void suit
      {"E=...9", kDeal, other},
      {"W=..A8.", kDeal, other},
      {"E=..K10.", kDeal, other},  // 10 for T
      {"hcp:N=15-17", kDeal, other},
      {"hcp:N=17", kDeal, other},
      {"hcp:S=9+", kDeal, other},
      {"hcp:NS=26", kDeal, other},
      {"hcp:SN=24-26", kDeal, other},
      {"hcp:EW=10-14", kDeal, other},
      {"S:N=4", kDeal, other},
      {"H:E=6+", kDeal, other},
      {"S:E=0-1", kDeal, other},
      {"D:W=5", kDeal, other},
      {"d:s=2", kDeal, other},
      {"S:NS=9+", kDeal, other},
      {"D:EW=8", kDeal, other},
      {"shape:S=5323", kDeal, other},
      {"balanced:N", kDeal, other},
      {"bal:S", kDeal, other},
  };
  for (const Case& c : cases) {
    // Starts empty for each case, since addConstraint adds to what is already there and an earlier
    // argument would otherwise still restrict the deal.
    notation::DealConstraints constraints;
    notation::addConstraint(c.argument, constraints);
    // Fatal, so a refused argument ends the test before half-read constraints are matched against
    // a deal.
    ASSERT_EQ(constraints.error, "") << c.argument;
    EXPECT_TRUE(engine::meetsConstraints(constraints, dealOf(c.meets))) << c.argument;
    EXPECT_FALSE(engine::meetsConstraints(constraints, dealOf(c.violates))) << c.argument;
  }
}

TEST(DealConstraints, RepeatedFormsNarrowEachOther) {
  const notation::DealConstraints constraints =
      notation::parseConstraints({"hcp:N=10-16", "hcp:N=16-20", "S:N=3+", "S:N=0-4"});
  ASSERT_EQ(constraints.error, "");
  // Ranges include both ends and intersect: 10-16 with 16-20 leaves just 16.
  EXPECT_EQ(constraints.seats[0].points.low, 16);
  EXPECT_EQ(constraints.seats[0].points.high, 16);
  // An open range is cut by a later one: 3+ with 0-4 leaves 3 to 4 spades.
  EXPECT_EQ(constraints.seats[0].length[0].low, 3);
  EXPECT_EQ(constraints.seats[0].length[0].high, 4);
}

TEST(DealConstraints, RefusalsNameTheArgument) {
  struct Case {
    // A list, because some refusals depend on an earlier argument: S=A... is fine until N=AK...
    // has taken the spade ace.
    std::vector<std::string> arguments;
    // Matched as a substring, so an entry may stop early, as those ending in "bad range" do.
    const char* says;
  };
  // Limits behind the numbers: 13 spades and a heart ace make 14 cards; one hand holds at most 37
  // points (four aces, kings and queens and a jack, 16 + 12 + 8 + 1); a pair at most the pack's
  // 40; and 5333 adds up to 14.
  const Case cases[] = {
      {{"N=AK...", "S=A..."}, "\"S=A...\": SA is given to North already"},
      {{"N=AKQJT98765432...", "N=.A.."}, "\"N=.A..\": North would hold 14 cards"},
      // A card typed twice in one hand, even one that fits in 13 cards.
      {{"N=AKQJT98765432AK..."}, "\"N=AKQJT98765432AK...\": SA is given twice"},
      {{"N=.K10T.."}, "\"N=.K10T..\": HT is given twice"},
      {{"N=AK.."}, "\"N=AK..\": a hand has four suits"},
      {{"N=AK....."}, "\"N=AK.....\": a hand has four suits"},
      {{"N=AX..."}, "\"N=AX...\": 'X' is not a rank"},
      {{"N=.-A.."}, "\"N=.-A..\": a suit marked '-' holds no card"},
      {{"hcp:N=17-15"}, "\"hcp:N=17-15\": bad range \"17-15\""},
      {{"hcp:N=38"}, "\"hcp:N=38\": bad range \"38\": above 37"},
      {{"hcp:NS=41+"}, "\"hcp:NS=41+\": bad range"},
      {{"hcp:N=ten"}, "\"hcp:N=ten\": bad range"},
      {{"hcp:N=12-"}, "\"hcp:N=12-\": bad range"},
      {{"hcp:N=1x"}, "\"hcp:N=1x\": bad range"},
      {{"S:N=14"}, "\"S:N=14\": bad range \"14\": above 13"},
      {{"hcp:NE=20+"}, "\"hcp:NE=20+\": \"NE\" is not a seat"},
      {{"hcp:X=20+"}, "\"hcp:X=20+\": \"X\" is not a seat"},
      {{"shape:N=5333"}, "\"shape:N=5333\": a shape is four lengths adding up to 13"},
      {{"shape:NS=5332"}, "\"shape:NS=5332\": a shape is a seat's"},
      {{"balanced:NS"}, "\"balanced:NS\": balanced takes a seat"},
      {{"points:N=12"}, "unknown constraint \"points:N=12\""},
      {{"X=AK..."}, "unknown constraint \"X=AK...\""},
      {{"hello"}, "unknown constraint \"hello\""},
  };
  for (const Case& c : cases) {
    const std::string error = notation::parseConstraints(c.arguments).error;
    EXPECT_NE(error, "") << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
