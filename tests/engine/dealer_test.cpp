// The dealer: its deals meet the constraints, are the same whatever the
// shards and threads, are drawn without bias (chi-square against the exact
// distribution, on fixed seeds), and impossible or too rare constraints are
// refused.
#include "engine/dealer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/simulation_runs.h"
#include "notation/deal_constraints.h"

namespace {

notation::DealConstraints constraintsOf(const std::vector<std::string>& arguments) {
  const notation::DealConstraints constraints = notation::parseConstraints(arguments);
  EXPECT_EQ(constraints.error, "");
  return constraints;
}

std::vector<engine::DealCards> dealsOf(const engine::Dealer& dealer,
                                       const engine::RunSettings& settings) {
  std::vector<engine::DealCards> deals;
  std::string error;
  EXPECT_TRUE(engine::runDeals(
      dealer, settings,
      [&](std::uint64_t, const engine::DealCards& cards) {
        deals.push_back(cards);
        return true;
      },
      error))
      << error;
  return deals;
}

int points(const engine::DealCards& cards, int seat) {
  int total = 0;
  for (int index = 0; index < 52; ++index)
    if (cards[index] == seat + 1 && index % 13 < 4) total += 4 - index % 13;
  return total;
}

int length(const engine::DealCards& cards, int seat, int suit) {
  int total = 0;
  for (int rank = 0; rank < 13; ++rank) total += cards[suit * 13 + rank] == seat + 1;
  return total;
}

TEST(Dealer, DealsMeetTheConstraints) {
  const std::vector<std::vector<std::string>> sets = {
      {},
      {"hcp:N=20-21", "S:N=6+"},
      {"N=AKQ2.K43.J92.A87", "hcp:S=12+", "H:E=0-1"},
      {"hcp:NS=28+", "S:NS=9+", "balanced:W"},
      {"E=.Q.-.", "hcp:E=12-14", "shape:W=4441"},
      {"N=AKQJT98765432...", "hcp:S=10"},
  };
  for (const auto& arguments : sets) {
    const notation::DealConstraints constraints = constraintsOf(arguments);
    const engine::Dealer dealer(constraints);
    ASSERT_EQ(dealer.error(), "");
    engine::RunSettings settings;
    settings.count = 300;
    for (const engine::DealCards& cards : dealsOf(dealer, settings)) {
      int held[4] = {0, 0, 0, 0};
      for (int value : cards) {
        ASSERT_TRUE(value >= 1 && value <= 4);
        ++held[value - 1];
      }
      for (int seat = 0; seat < 4; ++seat) ASSERT_EQ(held[seat], 13);
      ASSERT_TRUE(engine::meetsConstraints(constraints, cards)) << arguments.size();
    }
  }
}

TEST(Dealer, ShardsAndThreadsGiveTheSameDeals) {
  const engine::Dealer dealer(constraintsOf({"hcp:N=15-17", "hcp:S=8+"}));
  engine::RunSettings whole;
  whole.count = 1100;  // more than the dealer's blocks
  whole.seed = 77;
  const std::vector<engine::DealCards> one = dealsOf(dealer, whole);
  ASSERT_EQ(one.size(), 1100u);
  whole.threads = 5;
  EXPECT_EQ(dealsOf(dealer, whole), one);
  // Three shards interleaved are the whole run, deal by deal.
  for (std::uint64_t shard = 1; shard <= 3; ++shard) {
    engine::RunSettings part = whole;
    part.shardIndex = shard;
    part.shardCount = 3;
    part.threads = int(shard);
    const std::vector<engine::DealCards> deals = dealsOf(dealer, part);
    ASSERT_EQ(deals.size(), engine::shardDeals(part));
    for (size_t k = 0; k < deals.size(); ++k)
      EXPECT_EQ(deals[k], one[shard - 1 + 3 * k]) << shard << " " << k;
  }
  // Another seed, other deals; deal j alone is deal j of the run.
  engine::RunSettings other = whole;
  other.seed = 78;
  EXPECT_NE(dealsOf(dealer, other), one);
  engine::DealCards cards;
  ASSERT_TRUE(dealer.deal(77, 1000, cards));
  EXPECT_EQ(cards, one[1000]);
  // From the constraints alone, the same deals.
  std::vector<engine::DealCards> again;
  std::string error;
  EXPECT_TRUE(engine::runDeals(
      constraintsOf({"hcp:N=15-17", "hcp:S=8+"}), whole,
      [&](std::uint64_t, const engine::DealCards& dealt) {
        again.push_back(dealt);
        return true;
      },
      error));
  EXPECT_EQ(again, one);
}

double choose(int n, int k) {
  if (k < 0 || k > n) return 0;
  double value = 1;
  for (int i = 0; i < k; ++i) value = value * (n - i) / (i + 1);
  return value;
}

// The number of 13-card hands with each point count and spade length,
// counted by the subsets of the 16 honours and the spot cards around them
// (9 spades, 27 others).
struct HandCounts {
  double count[41][14] = {};
  HandCounts() {
    for (int subset = 0; subset < (1 << 16); ++subset) {
      int p = 0, honours = 0, spadeHonours = 0;
      for (int h = 0; h < 16; ++h)
        if (subset >> h & 1) p += 4 - h % 4, ++honours, spadeHonours += h < 4;
      for (int spades = spadeHonours; spades <= 13; ++spades)
        count[p][spades] +=
            choose(9, spades - spadeHonours) * choose(27, 13 - honours - (spades - spadeHonours));
    }
  }
};

// The number of deals in which North holds n and South s points, by the
// honours each holds (a walk over the 16 honours: North's, South's or
// neither) and the spot cards around them.
double sidePoints(int n, int s) {
  // ways[northHonours][southHonours][northPoints][southPoints]
  static std::vector<double> ways;
  auto at = [](int cn, int cs, int pn, int ps) { return ((cn * 17 + cs) * 41 + pn) * 41 + ps; };
  if (ways.empty()) {
    ways.assign(17 * 17 * 41 * 41, 0);
    ways[at(0, 0, 0, 0)] = 1;
    for (int h = 0; h < 16; ++h) {
      std::vector<double> next(ways.size(), 0);
      const int value = 4 - h % 4;
      for (int cn = 0; cn <= h; ++cn)
        for (int cs = 0; cn + cs <= h; ++cs)
          for (int pn = 0; pn <= 40; ++pn)
            for (int ps = 0; pn + ps <= 40; ++ps) {
              const double w = ways[at(cn, cs, pn, ps)];
              if (w == 0) continue;
              next[at(cn, cs, pn, ps)] += w;
              next[at(cn + 1, cs, pn + value, ps)] += w;
              next[at(cn, cs + 1, pn, ps + value)] += w;
            }
      ways.swap(next);
    }
  }
  double total = 0;
  for (int cn = 0; cn <= 13; ++cn)
    for (int cs = 0; cs <= 13 && cn + cs <= 16; ++cs)
      total += ways[at(cn, cs, n, s)] * choose(36, 13 - cn) * choose(23 + cn, 13 - cs);
  return total;
}

double northGivenSide(int n, int least) {
  double w = 0;
  for (int s = 0; n + s <= 40; ++s)
    if (n + s >= least) w += sidePoints(n, s);
  return w;
}

// The chi-square statistic of the counts against the expected shares, bins
// with few expected deals joined to their neighbours, and its degrees of freedom.
double chiSquare(const std::vector<double>& observed, const std::vector<double>& expected,
                 int& freedom) {
  double statistic = 0, o = 0, e = 0;
  freedom = -1;
  for (size_t i = 0; i < observed.size(); ++i) {
    o += observed[i];
    e += expected[i];
    if (e >= 10 || i + 1 == observed.size()) {
      if (e > 0) statistic += (o - e) * (o - e) / e, ++freedom;
      o = e = 0;
    }
  }
  return statistic;
}

TEST(Dealer, DrawsWithoutBias) {
  const int kDeals = 20000;
  // Each case: constraints, the statistic of a deal, its exact weights.
  struct Case {
    std::vector<std::string> arguments;
    std::function<int(const engine::DealCards&)> statistic;
    std::function<double(int)> weight;
  };
  static const HandCounts hands;
  auto northPoints = [](const engine::DealCards& cards) { return points(cards, 0); };
  auto northSpades = [](const engine::DealCards& cards) { return length(cards, 0, 0); };
  // P(a seat of the other 39 cards holds m of the s spades left).
  auto spadesOfAnother = [](int left, int m) {
    return choose(left, m) * choose(39 - left, 13 - m) / choose(39, 13);
  };
  const Case cases[] = {
      // North's points within a range (the drawn seat alone).
      {{"hcp:N=10-20"},
       northPoints,
       [&](int p) {
         double w = 0;
         if (p >= 10 && p <= 20)
           for (int s = 0; s <= 13; ++s) w += hands.count[p][s];
         return w;
       }},
      // North's spades under a points and a length constraint together.
      {{"hcp:N=12+", "S:N=5+"},
       northSpades,
       [&](int s) {
         double w = 0;
         if (s >= 5 && s <= 13)
           for (int p = 12; p <= 37; ++p) w += hands.count[p][s];
         return w;
       }},
      // North's spades when South's constraint is met by drawing again.
      {{"S:N=5+", "S:S=3+"},
       northSpades,
       [&](int n) {
         if (n < 5) return 0.0;
         double south = 0;
         for (int m = 3; m <= 13 - n; ++m) south += spadesOfAnother(13 - n, m);
         return choose(13, n) * choose(39, 13 - n) * south;
       }},
      // East's spades, dealt freely around North's drawn hand.
      {{"S:N=5+"},
       [](const engine::DealCards& cards) { return length(cards, 1, 0); },
       [&](int e) {
         double w = 0;
         for (int n = 5; n <= 13; ++n)
           w += choose(13, n) * choose(39, 13 - n) * spadesOfAnother(13 - n, e);
         return w;
       }},
      // North's points with two honours given.
      {{"N=AK...", "hcp:N=15+"},
       northPoints,
       [&](int p) {
         if (p < 15) return 0.0;
         // The other 14 honours and 36 spot cards give the remaining 11 cards.
         double w = 0;
         for (int subset = 0; subset < (1 << 14); ++subset) {
           int q = 7, count = 0;
           for (int h = 0; h < 14; ++h)
             if (subset >> h & 1) q += 4 - (h + 2) % 4, ++count;
           if (q == p) w += choose(36, 11 - count);
         }
         return w;
       }},
      // North's points when South holds the spade honours.
      {{"S=AKQJ...", "hcp:N=10+"},
       northPoints,
       [&](int p) {
         if (p < 10) return 0.0;
         // The other 12 honours and 36 spot cards give North's 13 cards.
         double w = 0;
         for (int subset = 0; subset < (1 << 12); ++subset) {
           int q = 0, count = 0;
           for (int h = 0; h < 12; ++h)
             if (subset >> h & 1) q += 4 - h % 4, ++count;
           if (q == p) w += choose(36, 13 - count);
         }
         return w;
       }},
      // North's points when North-South's together are drawn, then split.
      {{"hcp:NS=30+"}, northPoints, [&](int p) { return northGivenSide(p, 30); }},
      // South's points under a constraint on North and one on the side.
      {{"hcp:NS=28+", "hcp:N=10-15"},
       [](const engine::DealCards& cards) { return points(cards, 2); },
       [&](int p) {
         double w = 0;
         for (int n = 10; n <= 15; ++n) w += sidePoints(n, p) * (n + p >= 28);
         return w;
       }},
  };
  for (const Case& c : cases) {
    const engine::Dealer dealer(constraintsOf(c.arguments));
    ASSERT_EQ(dealer.error(), "");
    engine::RunSettings settings;
    settings.count = kDeals;
    settings.seed = 2027;
    std::vector<double> observed(41, 0), expected(41, 0);
    for (const engine::DealCards& cards : dealsOf(dealer, settings)) ++observed[c.statistic(cards)];
    double total = 0;
    for (int v = 0; v <= 40; ++v) total += expected[v] = c.weight(v);
    for (double& e : expected) e *= kDeals / total;
    int freedom = 0;
    const double statistic = chiSquare(observed, expected, freedom);
    ASSERT_GT(freedom, 2) << c.arguments[0];
    // The 0.999 quantile of chi-square (Wilson-Hilferty).
    const double a = 2.0 / (9 * freedom);
    const double limit = freedom * std::pow(1 - a + 3.09 * std::sqrt(a), 3);
    EXPECT_LT(statistic, limit) << c.arguments[0] << " with " << freedom << " degrees of freedom";
  }
}

TEST(Dealer, RefusesImpossibleAndTooRareConstraints) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  const Case cases[] = {
      {{"hcp:N=20", "hcp:N=22"}, "no deal meets the constraints"},
      {{"S:N=13", "H:N=1"}, "no deal meets the constraints"},
      {{"N=AKQJ...", "hcp:N=5-9"}, "no deal meets the constraints"},
      {{"S:N=7+", "S:S=7+"}, "no deal meets the constraints"},  // each possible alone
      {{"hcp:N=12+", "hcp:E=12+", "hcp:S=12+", "hcp:W=12+"}, "no deal meets the constraints"},
      {{"hcp:NS=30+", "hcp:N=0-10", "hcp:S=0-10"}, "no deal meets the constraints"},
      {{"S:N=6", "H:N=6", "S:S=6", "H:S=6"}, "impossible or too rare"},  // the trial finds none
      {{"hcp:N=37"}, "too rare"},
  };
  for (const Case& c : cases) {
    const notation::DealConstraints constraints = notation::parseConstraints(c.arguments);
    ASSERT_EQ(constraints.error, "");
    const engine::Dealer dealer(constraints);
    EXPECT_NE(dealer.error().find(c.says), std::string::npos)
        << c.arguments[0] << ": " << dealer.error();
    EXPECT_NE(dealer.error(), "");
    engine::DealCards cards;
    EXPECT_FALSE(dealer.deal(1, 0, cards));
  }
}

}  // namespace
