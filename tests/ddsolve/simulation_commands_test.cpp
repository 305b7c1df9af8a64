// ddsolve lead and simulate as a user runs them: the same deals as ddsolve
// deal with the same seed and constraints, and figures equal to the engine's
// own figures and tables deal by deal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/par.h"
#include "notation/pbn.h"
#include "notation/report_json.h"
#include "notation/table_json.h"
#include "support/command_run.h"

namespace {

using notation::Declarer;
using notation::Seat;
using notation::Strain;

// Checks the lead and simulate commands against figures worked out here. In both comparisons
// ddsolve deal first prints the deals for a seed, dealsOf reads them back into card arrays, and
// the engine solves each one; the results are then summed and formatted into the text the command
// must print. This works only while both commands get the same seed, count and constraints, as
// otherwise they would be solving different deals. A last table covers arguments that must be
// refused.
std::vector<std::array<int, 52>> dealsOf(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += "[Deal \"" + line + "\"]\n\n";
  std::vector<std::array<int, 52>> deals;
  for (const pbn::Board& board : pbn::read(file)) {
    EXPECT_EQ(board.error, "");
    deals.push_back(board.cards);
  }
  return deals;
}

// The format must take exactly one double. Rounding the expected values to printed digits lets the
// tests compare whole lines as text, with no tolerance.
std::string fixed(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(LeadCommand, EqualsTheFiguresOfEveryLeadDealByDeal) {
  // West leads against a contract by South, so his 13 cards are fixed here, while the other three
  // hands vary within the constraints.
  const std::string constraints = "W=KQJ52.T93.K4.862 hcp:S=15-17 balanced:S hcp:N=8-10";
  const support::CommandRun deals = support::runCommand("deal --count 12 --seed 9 " + constraints);
  ASSERT_EQ(deals.exitStatus, 0) << deals.errors;
  const support::CommandRun lead = support::runCommand(
      "lead --contract 3NTX-S --vul EW --count 12 --seed 9 --threads 3 " + constraints);
  ASSERT_EQ(lead.exitStatus, 0) << lead.errors;

  // Per card: the defenders' tricks on every deal, led by West against 3NT doubled.
  engine::Solver solver;
  // Keyed by card name, with one entry per deal. A card that West does not hold has a negative
  // value in the figures and is left out.
  std::map<std::string, std::vector<int>> tricks;
  for (const std::array<int, 52>& cards : dealsOf(deals.lines)) {
    const engine::Figures figures = solver.figures(cards.data(), Strain::kNotrump, Seat::kWest);
    for (int card = 0; card < 52; ++card)
      if (figures.cardValue[card] >= 0)
        tricks[notation::cardName(card)].push_back(figures.cardValue[card]);
  }
  // West has the same hand on each deal, so there are 13 keys; lead prints one line for each of
  // them and then the summary.
  ASSERT_EQ(tricks.size(), 13u);
  ASSERT_EQ(lead.lines.size(), 14u);
  double previous = 13;
  for (size_t i = 0; i < 13; ++i) {
    const std::string& line = lead.lines[i];
    // The text {"card":" is nine characters long, so the two-character card name starts at index
    // 9.
    const std::string card = line.substr(9, 2);
    // Checked before the lookup below, because operator[] would add an empty entry for an unknown
    // card.
    ASSERT_EQ(tricks.count(card), 1u) << line;
    const std::vector<int>& taken = tricks[card];
    ASSERT_EQ(taken.size(), 12u);
    double sum = 0, squares = 0, sets = 0, score = 0;
    for (int t : taken) {
      // 3NT needs nine tricks, so five for the defenders set it: 13 - 5 = 8. With four, declarer
      // still has his nine.
      sum += t, squares += t * t, sets += t >= 5;
      // Declarer South is not vulnerable at EW; the defenders score the negative.
      score -=
          engine::contractScore(3, Strain::kNotrump, 13 - t, false, engine::Doubling::kDoubled);
    }
    const double average = sum / 12;
    // Standard error of the mean: the sample variance, divided by 11, over the 12 deals. Six deals
    // with 4 tricks and six with 5 give average 4.5 and squares 246, so sqrt((246 - 243) / 11 /
    // 12) prints as 0.151.
    const double error = std::sqrt((squares - 12 * average * average) / 11 / 12);
    EXPECT_EQ(line, "{\"card\":\"" + card + "\",\"tricks\":" + fixed("%.2f", average) +
                        ",\"set\":" + fixed("%.3f", sets / 12) + ",\"se\":" + fixed("%.3f", error) +
                        ",\"score\":" + fixed("%.1f", score / 12) + "}");
    // Equal averages may follow each other; the small margin only absorbs floating-point rounding.
    EXPECT_LE(average, previous + 1e-9) << "best first";
    previous = average;
  }
  const std::string summary =
      "{\"contract\":\"3NTX-S\",\"leader\":\"W\",\"vul\":\"EW\",\"deals\":12,\"seed\":9,"
      "\"best\":\"" +
      lead.lines[0].substr(9, 2) + "\",";
  // Only the start of the summary is compared, up to the best card, which must be that of the
  // first line.
  EXPECT_EQ(lead.lines[13].substr(0, summary.size()), summary);
}

TEST(SimulateCommand, EqualsTheTableOfEveryDealAndSumsThemUp) {
  const std::string constraints = "hcp:N=12-14 H:N=5+ hcp:S=10-12 H:S=3";
  const support::CommandRun deals = support::runCommand("deal --count 6 --seed 4 " + constraints);
  ASSERT_EQ(deals.exitStatus, 0);
  const support::CommandRun run = support::runCommand(
      "simulate --deals --count 6 --seed 4 --threads 2 --vul NS --contract 4H-N "
      "--contract 3NT-NS --contract 2SX-E " +
      constraints);
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 7u);
  engine::Solver solver;
  std::vector<engine::TrickTable> tables;
  const std::vector<std::array<int, 52>> cards = dealsOf(deals.lines);
  for (size_t i = 0; i < cards.size(); ++i) {
    tables.push_back(solver.table(cards[i].data()));
    // Lines must come in the order of the deals, numbered from 1, although two threads solve them.
    EXPECT_EQ(run.lines[i], "{\"number\":" + std::to_string(i + 1) + ",\"deal\":\"" +
                                deals.lines[i] +
                                "\",\"tricks\":" + notation::tricksJson(tables[i].rows()) + "}");
  }
  const std::string& summary = run.lines[6];
  const char* seats = "NESW";
  const char* const strains[5] = {"S", "H", "D", "C", "NT"};
  for (int declarer = 0; declarer < 4; ++declarer)
    for (int strain = 0; strain < 5; ++strain) {
      // One counter for each possible number of tricks, 0 to 13. Tricks of 9, 9, 10, 10, 10 and 11
      // give sum 59, average 9.83, and counts of 2, 3 and 1 at indexes 9, 10 and 11.
      int counts[14] = {}, sum = 0;
      for (const engine::TrickTable& table : tables)
        ++counts[table.rows()[declarer][strain]], sum += table.rows()[declarer][strain];
      std::string expected = "\"" + std::string(strains[strain]) +
                             "\":{\"average\":" + fixed("%.2f", sum / 6.0) + ",\"counts\":[";
      for (int t = 0; t <= 13; ++t) expected += (t ? "," : "") + std::to_string(counts[t]);
      // "S" names both South and spades. A seat's object opens with its spades entry, while a
      // strain's opens with "average", so this pattern finds the seat. Searching on from there
      // keeps the seats printed before it from matching.
      const size_t at = summary.find(std::string("\"") + seats[declarer] + "\":{\"S\":");
      ASSERT_NE(at, std::string::npos);
      EXPECT_NE(summary.find(expected + "]}", at), std::string::npos)
          << seats[declarer] << " " << expected;
    }
  // 4H by North, 3NT by the better of North and South, 2S doubled by East.
  double make[3] = {}, score[3] = {};
  for (const engine::TrickTable& table : tables) {
    const int hearts = table.tricks(Declarer(Seat::kNorth), Strain::kHearts);
    // The better hand is chosen on each deal separately: 8 tricks by North and 9 by South count as
    // 3NT made on that deal.
    const int notrump = std::max(table.tricks(Declarer(Seat::kNorth), Strain::kNotrump),
                                 table.tricks(Declarer(Seat::kSouth), Strain::kNotrump));
    const int spades = table.tricks(Declarer(Seat::kEast), Strain::kSpades);
    make[0] += hearts >= 10, make[1] += notrump >= 9, make[2] += spades >= 8;
    // With --vul NS the first two contracts are scored as vulnerable and East's as not vulnerable.
    score[0] +=
        engine::contractScore(4, Strain::kHearts, hearts, true, engine::Doubling::kUndoubled);
    score[1] +=
        engine::contractScore(3, Strain::kNotrump, notrump, true, engine::Doubling::kUndoubled);
    score[2] +=
        engine::contractScore(2, Strain::kSpades, spades, false, engine::Doubling::kDoubled);
  }
  const char* names[3] = {"4H-N", "3NT-NS", "2SX-E"};
  std::string contracts = "\"contracts\":[";
  for (int c = 0; c < 3; ++c)
    contracts += std::string(c ? "," : "") + "{\"contract\":\"" + names[c] +
                 "\",\"make\":" + fixed("%.3f", make[c] / 6) +
                 ",\"score\":" + fixed("%.1f", score[c] / 6) + "}";
  // The contracts must appear in the order of the command line, and the closing bracket rules out
  // a further one after them.
  EXPECT_NE(summary.find(contracts + "]}"), std::string::npos) << summary;
  const std::string start = "{\"deals\":6,\"seed\":4,\"vul\":\"NS\",\"tricks\":{\"N\":";
  EXPECT_EQ(summary.substr(0, start.size()), start);
}

TEST(SimulationCommands, RefuseBadArgumentsNamingThem) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  // Declarer decides whose hand is needed: against 3NT-N East leads, so West's full hand does not
  // help. A pair such as NS is refused for lead, although simulate takes it. K4. with nothing
  // after the last dot leaves West three cards short.
  const Case cases[] = {
      {"lead W=KQJ52.T93.K4.862", "--contract is needed"},
      {"lead --contract 3NT-S W=KQJ52.T93.K4.", "the leader, W, needs a whole hand"},
      {"lead --contract 3NT-S W=K...", "W=AKQ2.K43.J92.A87); 1 of his cards is given"},
      {"lead --contract 3NT-S W=KQ...", "W=AKQ2.K43.J92.A87); 2 of his cards are given"},
      {"lead --contract 3NT-N W=KQJ52.T93.K4.862", "the leader, E, needs a whole hand"},
      {"lead --contract 3NT W=KQJ52.T93.K4.862", "\"3NT\" is not a contract"},
      {"lead --contract 8S-N E=KQJ52.T93.K4.862", "\"8S-N\" is not a contract"},
      {"lead --contract 4S-NS E=KQJ52.T93.K4.862", "\"4S-NS\" is not a contract"},
      {"lead --contract 4S-N --vul sometimes E=KQJ52.T93.K4.862", "--vul sometimes"},
      {"lead --contract 4S-N --count -1 E=KQJ52.T93.K4.862", "--count -1"},
      {"lead --contract 4S-N E=KQJ52.T93.K4.862 hcp:W=2-1", "\"hcp:W=2-1\""},
      {"lead --contract 3NT-S --contract 4S-S W=KQJ52.T93.K4.862",
       "a lead problem has one contract"},
      {"simulate --contract 3NT-NS --contract 3NT-NS", "--contract 3NT-NS is given twice"},
      {"simulate --contract 4Z-N", "\"4Z-N\" is not a contract"},
      {"simulate --shard 3/2", "--shard 3/2"},
      {"simulate --deal", "unknown option --deal"},
      {"simulate S:N=7 H:N=7", "no deal meets the constraints"},
  };
  for (const Case& c : cases) {
    const support::CommandRun run = support::runCommand(c.arguments);
    // Refusal means status 2 with nothing on standard output, so a caller cannot take part of a
    // run for a result.
    EXPECT_EQ(run.exitStatus, 2) << c.arguments;
    EXPECT_TRUE(run.lines.empty()) << c.arguments;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.arguments << ": " << run.errors;
  }
}

}  // namespace
