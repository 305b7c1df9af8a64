// Duplicate scores and par results, every expected value worked out by hand.
#include "engine/par.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using engine::Doubling;
using engine::Vulnerability;

TEST(ContractScore, DuplicateScoring) {
  // The table the page's scoring is tested against too.
  std::ifstream file(TEST_DATA_DIR "/contract-scores.tsv");
  ASSERT_TRUE(file) << "tests/data/contract-scores.tsv";
  const std::string strains[] = {"S", "H", "D", "C", "NT"};
  const std::string doublings[] = {"-", "X", "XX"};
  std::string line;
  bool header = true;
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {  // the column names
      header = false;
      continue;
    }
    std::istringstream fields(line);
    int level, tricks, score;
    std::string strainName, doublingName, vulnerable;
    fields >> level >> strainName >> doublingName >> vulnerable >> tricks >> score;
    ASSERT_TRUE(fields) << line;
    const int strain = int(std::find(strains, strains + 5, strainName) - strains);
    const int doubling = int(std::find(doublings, doublings + 3, doublingName) - doublings);
    ASSERT_TRUE(strain < 5 && doubling < 3 && (vulnerable == "yes" || vulnerable == "no")) << line;
    EXPECT_EQ(engine::contractScore(level, notation::strainAt(strain), tricks, vulnerable == "yes",
                                    Doubling(doubling)),
              score)
        << line;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

// A table row per declarer N, E, S, W: the tricks in S, H, D, C, NT as hex
// digits ("a" is 10).
struct Rows {
  const char* seat[4];
};

// The par of a table written as plain rows [declarer][strain].
engine::Par parOf(const int tricks[4][5], int dealer, Vulnerability vulnerability) {
  engine::TrickTable table;
  for (int declarer = 0; declarer < 4; ++declarer)
    for (int strain = 0; strain < 5; ++strain)
      table.tricks(notation::declarerAt(declarer), notation::strainAt(strain)) =
          tricks[declarer][strain];
  return engine::par(table, notation::seatAt(dealer), vulnerability);
}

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
  // The table of N:K987.AT.9753.A53 T432.87654.QT2.6 A5.92.KJ64.KJ872
  // QJ6.KQJ3.A8.QT94: North-South make 3C and 3D (110). Over 2C or 2D,
  // East-West's 2H doubled costs only 100, so North-South bid on to three.
  const Rows cheaperSacrificeBelow = {{"75997", "67446", "75997", "67446"}};
  // The table of N:AK53.AKT8654.T7. J842.Q.AQ94.T753 Q97.J972.85.K962
  // T6.3.KJ632.AQJ84, North-South vulnerable: they make 5H (650). West's 5D
  // doubled (300) is no end: North-South simply make 5H over it; East-West's
  // 6C doubled costs 300 too and 6H goes down.
  const Rows makingContractAbove = {{"7b233", "328a3", "7b233", "329a3"}};
  // North-South take 10 tricks at notrump (3NT+1, 430); East-West's 4C, 4D,
  // 4H or 4S doubled, two down, cost 300, so North-South bid 4NT (430); over
  // that every sacrifice is three down, 500.
  const Rows overtrickAboveSacrifice = {{"5554a", "88883", "5554a", "88883"}};
  // The same with 11 tricks: 3NT+2 and 4NT+1 both score 460.
  const Rows twoOvertricksAboveSacrifice = {{"5554b", "88883", "5554b", "88883"}};
  // East makes 5H (11 tricks, 450), North-South take 8 at notrump: over 4H
  // their 4NT doubled costs 300, and East bids on to 5H.
  const Rows gameAboveTheirSacrifice = {{"52667", "8b776", "61658", "8a686"}};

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
      {"outbid by a cheaper sacrifice", cheaperSacrificeBelow, 0, kNone, 110, {"3C-NS", "3D-NS"}},
      {"outbid by a making contract", makingContractAbove, 3, kNs, 300, {"6CX-EW"}},
      {"overtrick shown above the sacrifice", overtrickAboveSacrifice, 0, kNone, 430, {"4NT-NS"}},
      {"two overtricks shown above the sacrifice",
       twoOvertricksAboveSacrifice,
       0,
       kNone,
       460,
       {"4NT-NS"}},
      {"game bid over their sacrifice", gameAboveTheirSacrifice, 2, kNone, -450, {"5H-E"}},
  };
  for (const Case& c : cases) {
    int tricks[4][5];
    fill(c.rows, tricks);
    const engine::Par result = parOf(tricks, c.dealer, c.vulnerability);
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
        const engine::Par here = parOf(tricks, dealer, Vulnerability(vul));
        const engine::Par there = parOf(swapped, (dealer + 1) % 4, turned[vul]);
        EXPECT_EQ(there.score, -here.score) << r.seat[0] << " vul " << vul << " dealer " << dealer;
        std::vector<std::string> expected;
        for (const std::string& name : here.contracts) expected.push_back(turnedName(name));
        EXPECT_EQ(there.contracts, expected) << r.seat[0] << " vul " << vul << " dealer " << dealer;
      }
    }
  }
}

// The auction played out call by call, each side bidding for its best score,
// written for clarity rather than speed: the independent truth for par.
class BruteForceAuction {
 public:
  BruteForceAuction(const int tricks[4][5], int dealer, Vulnerability vulnerability) {
    std::fill(&memo_[0][0][0][0], &memo_[0][0][0][0] + sizeof memo_ / sizeof(int), kUnknown);
    for (int side = 0; side < 2; ++side) {
      for (int level = 1; level <= 7; ++level) {
        for (int strain = 0; strain < 5; ++strain) {
          const int taken = std::max(tricks[side][strain], tricks[side + 2][strain]);
          const bool makes = taken >= level + 6;
          const int score =
              engine::contractScore(level, notation::strainAt(strain), taken,
                                    engine::isVulnerable(vulnerability, notation::seatAt(side)),
                                    makes ? Doubling::kUndoubled : Doubling::kDoubled);
          const int bid = rankOf(level, strain);
          northSouthScore_[side][bid] = side == 0 ? score : -score;
          if (makes) highestMade_[side] = std::max(highestMade_[side], bid);
        }
      }
    }
    if (highestMade_[0] < 0 && highestMade_[1] < 0) return;  // nobody makes anything
    // The side with the higher makeable contract opens, the dealer's side
    // when both make the same one, with a contract it makes above all the
    // other side makes.
    opener_ = highestMade_[0] == highestMade_[1] ? dealer % 2 : highestMade_[1] > highestMade_[0];
    bool first = true;
    for (int bid = std::max(0, highestMade_[1 - opener_]); bid < 35; ++bid) {
      if (!makes(opener_, bid)) continue;
      const int outcome = afterBid(bid, opener_);
      if (first || prefers(opener_, outcome, score_)) score_ = outcome;
      first = false;
    }
    for (int bid = std::max(0, highestMade_[1 - opener_]); bid < 35; ++bid)
      if (makes(opener_, bid) && afterBid(bid, opener_) == score_)
        follow(bid, opener_, 1 - opener_, 0);
  }

  int score() const { return score_; }
  // (side, level, strain) of every contract where the auction can end.
  const std::set<std::tuple<int, int, int>>& ends() const { return ends_; }

 private:
  static int rankOf(int level, int strain) {
    return (level - 1) * 5 + (strain == 4 ? 4 : 3 - strain);
  }
  bool makes(int side, int bid) const {
    return northSouthScore_[side][bid] * (side == 0 ? 1 : -1) > 0;
  }
  static bool prefers(int side, int a, int b) { return side == 0 ? a > b : a < b; }
  int afterBid(int bid, int side) { return outcome(bid, side, 1 - side, 0); }

  // North-South's score when `side` holds `bid`, `caller`'s side is to call
  // and `passes` passes have followed the bid (three end the auction).
  int outcome(int bid, int side, int caller, int passes) {
    if (passes == 3) return northSouthScore_[side][bid];
    int& memo = memo_[bid][side][caller][passes];
    if (memo != kUnknown) return memo;
    int best = outcome(bid, side, 1 - caller, passes + 1);
    for (int higher = bid + 1; higher < 35; ++higher) {
      const int value = outcome(higher, caller, 1 - caller, 0);
      if (prefers(caller, value, best)) best = value;
    }
    return memo = best;
  }

  // Every line of calls that keeps the par score. A side passes only when it
  // has no contract above that scores better for it and still keeps par.
  void follow(int bid, int side, int caller, int passes) {
    if (!followed_.insert({bid, side, caller, passes}).second) return;
    if (passes == 3) {
      ends_.insert({side, bid / 5 + 1, bid % 5 == 4 ? 4 : 3 - bid % 5});
      return;
    }
    bool mustBid = false;
    for (int higher = bid + 1; higher < 35; ++higher) {
      if (outcome(higher, caller, 1 - caller, 0) != score_) continue;
      if (caller != side &&
          prefers(caller, northSouthScore_[caller][higher], northSouthScore_[side][bid]))
        mustBid = true;
      follow(higher, caller, 1 - caller, 0);
    }
    if (!mustBid && outcome(bid, side, 1 - caller, passes + 1) == score_)
      follow(bid, side, 1 - caller, passes + 1);
  }

  static constexpr int kUnknown = std::numeric_limits<int>::min();
  int northSouthScore_[2][35] = {};
  int highestMade_[2] = {-1, -1};
  int opener_ = 0;
  int score_ = 0;
  int memo_[35][2][2][3];
  std::set<std::tuple<int, int, int>> ends_;
  std::set<std::tuple<int, int, int, int>> followed_;
};

// (side, level, strain) of a par contract's name: "4HX-NS", "3NT-W".
std::tuple<int, int, int> contractOf(const std::string& name) {
  const std::string strains[] = {"S", "H", "D", "C", "NT"};
  const size_t dash = name.find('-');
  const std::string strain = name.substr(1, name[dash - 1] == 'X' ? dash - 2 : dash - 1);
  const int side = name[dash + 1] == 'N' || name[dash + 1] == 'S' ? 0 : 1;
  return {side, name[0] - '0', int(std::find(strains, strains + 5, strain) - strains)};
}

TEST(Par, AgreesWithTheAuctionCallByCall) {
  // Tables shaped like real ones: partners take about as many tricks, and
  // the two sides' counts in a strain add up to about 13.
  std::mt19937 rng(37);
  auto near = [&](int tricks) { return std::clamp(tricks + int(rng() % 3) - 1, 0, 13); };
  for (int board = 0; board < 4000; ++board) {
    int tricks[4][5];
    for (int strain = 0; strain < 5; ++strain) {
      tricks[0][strain] = int(rng() % 14);
      tricks[2][strain] = near(tricks[0][strain]);
      tricks[1][strain] = near(13 - tricks[0][strain]);
      tricks[3][strain] = near(13 - tricks[0][strain]);
    }
    const int dealer = board % 4;
    const Vulnerability vulnerability = Vulnerability(board / 4 % 4);
    const BruteForceAuction auction(tricks, dealer, vulnerability);
    // The lowest level of each side and strain where the auction can end.
    std::set<std::tuple<int, int, int>> expected;
    for (const auto& [side, level, strain] : auction.ends()) {
      bool lower = false;
      for (int below = 1; below < level; ++below)
        lower |= auction.ends().count({side, below, strain}) > 0;
      if (!lower) expected.insert({side, level, strain});
    }
    const engine::Par result = parOf(tricks, dealer, vulnerability);
    std::set<std::tuple<int, int, int>> named;
    for (const std::string& name : result.contracts) named.insert(contractOf(name));
    std::string table;
    for (int seat = 0; seat < 4; ++seat)
      for (int strain = 0; strain < 5; ++strain) table += "0123456789abcd"[tricks[seat][strain]];
    EXPECT_EQ(result.score, auction.score()) << table << " dealer " << dealer;
    EXPECT_EQ(named, expected) << table << " dealer " << dealer;
    EXPECT_EQ(named.size(), result.contracts.size()) << table << " dealer " << dealer;
  }
}

}  // namespace
