// Duplicate scores and par results, every expected value worked out by hand.
#include "engine/par.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Doubling;
using engine::Vulnerability;

TEST(ContractScore, DuplicateScoring) {
  const Doubling kU = Doubling::kUndoubled, kX = Doubling::kDoubled, kXX = Doubling::kRedoubled;
  struct Case {
    int level, strain, tricks;  // strain 0..4 = S, H, D, C, NT
    bool vulnerable;
    Doubling doubling;
    int score;
    const char* why;
  };
  const Case cases[] = {
      {2, 3, 8, false, kU, 90, "40 + part-score 50"},
      {1, 4, 8, false, kU, 120, "40 + part-score 50 + overtrick 30"},
      {4, 0, 10, false, kU, 420, "120 + game 300"},
      {4, 1, 11, true, kU, 650, "120 + game 500 + overtrick 30"},
      {3, 4, 9, true, kU, 600, "40 + 30 + 30 + game 500"},
      {5, 2, 11, false, kU, 400, "100 + game 300"},
      {3, 2, 9, false, kU, 110, "60 is no game: + part-score 50"},
      {6, 1, 12, true, kU, 1430, "180 + game 500 + small slam 750"},
      {6, 4, 12, false, kU, 990, "190 + game 300 + small slam 500"},
      {7, 4, 13, false, kU, 1520, "220 + game 300 + grand slam 1000"},
      {7, 3, 13, true, kU, 2140, "140 + game 500 + grand slam 1500"},
      {1, 0, 7, false, kX, 160, "60 + part-score 50 + insult 50"},
      {2, 1, 8, false, kX, 470, "120 doubled is game: + 300 + insult 50"},
      {1, 4, 8, true, kX, 380, "80 + part-score 50 + insult 50 + doubled overtrick 200"},
      {1, 3, 7, false, kXX, 230, "80 + part-score 50 + insult 100"},
      {2, 3, 8, false, kXX, 560, "160 is game: + 300 + insult 100"},
      {5, 2, 11, true, kX, 750, "200 + game 500 + insult 50"},
      {3, 4, 11, false, kX, 750, "200 + game 300 + insult 50 + 2 doubled overtricks 100 each"},
      {4, 0, 9, false, kU, -50, "one down, 50"},
      {3, 4, 7, true, kU, -200, "two down vulnerable, 100 each"},
      {4, 0, 9, false, kX, -100, "doubled non-vulnerable: 100"},
      {4, 0, 8, false, kX, -300, "100 + 200"},
      {4, 0, 7, false, kX, -500, "100 + 200 + 200"},
      {4, 0, 6, false, kX, -800, "100 + 200 + 200 + 300"},
      {7, 4, 6, false, kX, -1700, "seven down: 500 + 4 * 300"},
      {4, 0, 9, true, kX, -200, "doubled vulnerable: 200"},
      {4, 0, 8, true, kX, -500, "200 + 300"},
      {4, 0, 7, true, kX, -800, "200 + 300 + 300"},
      {4, 0, 6, true, kX, -1100, "200 + 3 * 300"},
      {4, 0, 7, false, kXX, -1000, "redoubled: twice 500"},
      {4, 0, 9, true, kXX, -400, "redoubled: twice 200"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::contractScore(c.level, c.strain, c.tricks, c.vulnerable, c.doubling), c.score)
        << c.level << " " << c.strain << " taking " << c.tricks << ": " << c.why;
  }
}

// A table row per declarer N, E, S, W: the tricks in S, H, D, C, NT as hex
// digits ("a" is 10).
struct Rows {
  const char* seat[4];
};

void fill(const Rows& rows, int tricks[4][5]) {
  for (int declarer = 0; declarer < 4; ++declarer) {
    for (int strain = 0; strain < 5; ++strain) {
      const char digit = rows.seat[declarer][strain];
      tricks[declarer][strain] = digit <= '9' ? digit - '0' : digit - 'a' + 10;
    }
  }
}

TEST(Par, HandWorkedBoards) {
  const Vulnerability kNone = Vulnerability::kNone, kNs = Vulnerability::kNorthSouth,
                      kEw = Vulnerability::kEastWest, kAll = Vulnerability::kAll;
  // North-South make 4S (10 tricks); East-West make 3H (West 9 tricks, East
  // 8). Nothing else of East-West comes near: their cheapest sacrifice above
  // 4S is 5H by West, two down. North-South cannot make 5S over it (one down).
  // East-West's 1NT, 2C and 2D also go two down, but North-South outbid those.
  const Rows sacrifice = {{"a4778", "38665", "a4778", "39665"}};
  // East-West make 4H; North-South take 9 spade tricks: 4S doubled goes one
  // down, 100. East-West's 5H over it goes one down too, so they take the 100.
  const Rows theirGame = {{"93555", "4a777", "93555", "4a777"}};
  // Every declarer takes 7 tricks at notrump and 6 in a suit: whoever opens
  // 1NT makes it, and the other side can only go down over it.
  const Rows bothMakeOneNotrump = {{"66667", "66667", "66667", "66667"}};
  // Six tricks for every declarer: any contract goes down doubled.
  const Rows nobodyMakes = {{"66666", "66666", "66666", "66666"}};
  // North-South make 4H (both) and 4S (North only: South takes 9), 420 each;
  // 3NT scores only 400. East-West's cheapest sacrifice (5C, five down) costs 1100.
  const Rows twoMajors = {{"aa879", "33564", "9a879", "33564"}};
  // North-South make 3NT (both, 400) and 5D (North 11, South 10: 400);
  // East-West's 4C over 3NT would go four down, 800.
  const Rows gameAndMinorGame = {{"88b79", "55264", "88a79", "55264"}};
  // North-South take 10 tricks at notrump and in hearts: 3NT with an
  // overtrick (430) beats 4H (420); 4NT scores the same 430 one level higher.
  const Rows overtrick = {{"8a87a", "43553", "8a87a", "43553"}};
  // North-South make 5S (11), East-West make 4H (10). Over 4H North-South
  // bid 4S or 5S (450); East-West's 5H over 4S would go one down, and over
  // 5S they sacrifice in 6H, two down, 300. North-South's 6S goes one down.
  // East-West's 1NT, 2C and 2D would also cost 300, but North-South make
  // more than that over them.
  const Rows biddingOn = {{"b2667", "2a665", "b2667", "2a665"}};
  // North-South (vulnerable) make 3NT (South, 600) and 4D (North, 10 tricks,
  // only 130); East-West make 2C. East-West's 4C over 3NT goes two down, 300,
  // and North-South's 4D over it scores less; 4H, 4S, 4NT, 5D go one down.
  const Rows underTheirSecondContract = {{"99a58", "33386", "89959", "54484"}};
  // North makes 2NT (120), East-West make 1NT. East as dealer could bid 2NT
  // first, one down for 100, but the side with the higher contract plays it;
  // East-West's 3H, 3S or 3NT over it would cost 300.
  const Rows higherContractPlays = {{"76888", "67565", "76887", "77447"}};

  struct Case {
    const char* name;
    Rows rows;
    int dealer;
    Vulnerability vulnerability;
    int score;
    std::vector<std::string> contracts;
  };
  const Case cases[] = {
      // 420 for 4S against 300 for the sacrifice: it is taken.
      {"sacrifice, none vulnerable", sacrifice, 0, kNone, 300, {"5HX-W"}},
      // 620 against a non-vulnerable 300: taken.
      {"sacrifice, North-South vulnerable", sacrifice, 0, kNs, 300, {"5HX-W"}},
      // 420 against a vulnerable two down, 500: not taken, 4S plays.
      {"sacrifice, East-West vulnerable", sacrifice, 0, kEw, 420, {"4S-NS"}},
      // 620 against 500: taken.
      {"sacrifice, all vulnerable", sacrifice, 0, kAll, 500, {"5HX-W"}},
      {"North-South sacrifice against 4H", theirGame, 1, kNone, -100, {"4SX-NS"}},
      {"dealer North opens 1NT", bothMakeOneNotrump, 0, kNone, 90, {"1NT-NS"}},
      {"dealer East opens 1NT", bothMakeOneNotrump, 1, kNone, -90, {"1NT-EW"}},
      // Vulnerable, 2NT over 1NT goes one down for 200: still no gain.
      {"dealer South opens 1NT, all vulnerable", bothMakeOneNotrump, 2, kAll, 90, {"1NT-NS"}},
      {"dealer West opens 1NT", bothMakeOneNotrump, 3, kNone, -90, {"1NT-EW"}},
      {"passed out", nobodyMakes, 0, kAll, 0, {}},
      {"two par contracts at one level", twoMajors, 0, kNone, 420, {"4H-NS", "4S-N"}},
      {"par contracts at two levels", gameAndMinorGame, 3, kNone, 400, {"3NT-NS", "5D-N"}},
      {"overtrick beats a higher contract", overtrick, 0, kNone, 430, {"3NT-NS"}},
      // Vulnerable: 3NT+1 is 630, 4H 620.
      {"overtrick beats a higher contract, vulnerable", overtrick, 0, kNs, 630, {"3NT-NS"}},
      {"sacrifice over the second game", biddingOn, 0, kNone, 300, {"6HX-EW"}},
      {"sacrifice below a contract the other side makes",
       underTheirSecondContract,
       0,
       kNs,
       300,
       {"4CX-EW"}},
      {"the higher contract plays", higherContractPlays, 1, kNone, 120, {"2NT-N"}},
  };
  for (const Case& c : cases) {
    int tricks[4][5];
    fill(c.rows, tricks);
    const engine::Par result = engine::par(tricks, c.dealer, c.vulnerability);
    EXPECT_EQ(result.score, c.score) << c.name;
    EXPECT_EQ(result.contracts, c.contracts) << c.name;
  }
}

// A contract's name with its declarers one seat further round.
std::string turnedName(const std::string& name) {
  const size_t dash = name.find('-');
  const std::string declarers = name.substr(dash + 1);
  const char* const from[] = {"NS", "EW", "N", "E", "S", "W"};
  const char* const to[] = {"EW", "NS", "E", "S", "W", "N"};
  for (int i = 0; i < 6; ++i)
    if (declarers == from[i]) return name.substr(0, dash + 1) + to[i];
  return name + "?";
}

TEST(Par, SeatsTurnedNegateTheScore) {
  // The same boards with the seats turned one place: what North-South had,
  // East-West now have, with the dealer and the vulnerability turned too.
  const Rows rows[] = {{{"a4778", "38665", "a4778", "39665"}},
                       {{"b2667", "2a665", "b2667", "2a665"}},
                       {{"66667", "66667", "66667", "66667"}}};
  const Vulnerability turned[4] = {Vulnerability::kNone, Vulnerability::kEastWest,
                                   Vulnerability::kNorthSouth, Vulnerability::kAll};
  for (const Rows& r : rows) {
    int tricks[4][5], swapped[4][5];
    fill(r, tricks);
    for (int seat = 0; seat < 4; ++seat)
      for (int strain = 0; strain < 5; ++strain)
        swapped[(seat + 1) % 4][strain] = tricks[seat][strain];
    for (int vul = 0; vul < 4; ++vul) {
      for (int dealer = 0; dealer < 4; ++dealer) {
        const engine::Par here = engine::par(tricks, dealer, Vulnerability(vul));
        const engine::Par there = engine::par(swapped, (dealer + 1) % 4, turned[vul]);
        EXPECT_EQ(there.score, -here.score) << r.seat[0] << " vul " << vul << " dealer " << dealer;
        std::vector<std::string> expected;
        for (const std::string& name : here.contracts) expected.push_back(turnedName(name));
        EXPECT_EQ(there.contracts, expected) << r.seat[0] << " vul " << vul << " dealer " << dealer;
      }
    }
  }
}

}  // namespace
