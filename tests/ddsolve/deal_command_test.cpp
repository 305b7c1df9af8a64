// ddsolve deal as a user runs it: deal strings or a PBN file, shards and
// threads that give the same deals, and refusals naming the argument.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/dealer.h"
#include "notation/deal_constraints.h"
#include "notation/pbn.h"
#include "support/command_run.h"

namespace {

// Runs the ddsolve command and checks what it prints: deals that meet the constraints, as lines
// and as PBN, the same deals however the run is split, and refusals. The constraints are parsed a
// second time here, so that engine::meetsConstraints judges the printed deals. Comparisons between
// runs rest on the seed: equal seed, count and constraints must give equal deals in equal order.
TEST(DealCommand, WritesDealsMeetingTheConstraintsAsLinesOrPbn) {
  const std::string constraints = "hcp:N=20-21 S:N=6+ W=..AKQ.";
  const support::CommandRun plain = support::runCommand("deal --count 6 --seed 3 " + constraints);
  ASSERT_EQ(plain.exitStatus, 0) << plain.errors;
  ASSERT_EQ(plain.lines.size(), 6u);
  const notation::DealConstraints parsed =
      notation::parseConstraints({"hcp:N=20-21", "S:N=6+", "W=..AKQ."});
  ASSERT_EQ(parsed.error, "");
  std::string file;
  // The blank line ends a PBN game, so each printed line is read back as a board of its own.
  for (const std::string& line : plain.lines) file += "[Deal \"" + line + "\"]\n\n";
  const std::vector<pbn::Board> boards = pbn::read(file);
  ASSERT_EQ(boards.size(), 6u);
  for (const pbn::Board& board : boards) {
    ASSERT_EQ(board.error, "");
    EXPECT_TRUE(engine::meetsConstraints(parsed, board.cards)) << pbn::dealText(board.cards);
    EXPECT_EQ(pbn::dealText(board.cards).substr(0, 2), "N:");
  }

  // As a PBN file: boards numbered by deal, dealer and vulnerability as in an event.
  const support::CommandRun pbnRun =
      support::runCommand("deal --count 6 --seed 3 --pbn " + constraints);
  ASSERT_EQ(pbnRun.exitStatus, 0);
  std::string text;
  for (const std::string& line : pbnRun.lines) text += line + "\n";
  const std::vector<pbn::Board> written = pbn::read(text);
  // A wrong count must stop the test here, since the loop indexes tables of six entries.
  ASSERT_EQ(written.size(), 6u);
  // The deal passes clockwise and starts again after West, so board 5 has North and board 6 has
  // East.
  const char* dealers = "NESWNE";
  using V = notation::Vulnerability;
  const V vulnerability[] = {V::kNone, V::kNorthSouth, V::kEastWest,
                             V::kAll,  V::kNorthSouth, V::kEastWest};
  for (size_t i = 0; i < written.size(); ++i) {
    ASSERT_EQ(written[i].error, "");
    EXPECT_EQ(written[i].number, std::to_string(i + 1));
    EXPECT_EQ(notation::seatLetter(written[i].dealer), dealers[i]);
    EXPECT_EQ(written[i].vulnerability, vulnerability[i]);
    EXPECT_EQ(written[i].cards, boards[i].cards);
  }
}

TEST(DealCommand, ShardsInterleavedAreTheWholeRunOnAnyThreads) {
  const std::string run = "deal --count 700 --seed 12 hcp:N=15-17 hcp:S=8+ ";
  const support::CommandRun whole = support::runCommand(run + "--threads 1");
  ASSERT_EQ(whole.lines.size(), 700u);
  EXPECT_EQ(support::runCommand(run + "--threads 4").lines, whole.lines);
  std::vector<std::vector<std::string>> shards;
  for (int shard = 1; shard <= 3; ++shard)
    shards.push_back(support::runCommand(run + "--shard " + std::to_string(shard) +
                                         "/3 --threads " + std::to_string(shard))
                         .lines);
  std::vector<std::string> interleaved;
  // Deal k, counted from 0, is in shard k % 3 + 1 at index k / 3: k = 5 is the second line of
  // shard 3. As 700 = 3 * 233 + 1, shard 1 holds one deal more than the others.
  for (size_t k = 0; k < 700; ++k) interleaved.push_back(shards[k % 3].at(k / 3));
  EXPECT_EQ(interleaved, whole.lines);
  // A command that ignored --seed would pass the comparisons above, so another seed must change
  // the deals.
  EXPECT_NE(support::runCommand("deal --count 700 --seed 13 hcp:N=15-17 hcp:S=8+").lines,
            whole.lines);
}

TEST(DealCommand, RefusesBadArgumentsNamingThem) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  // Seven spades and seven hearts make 14 cards, so no deal can meet them. 36 points are possible,
  // as a hand can hold 37, and are refused only as too rare.
  const Case cases[] = {
      {"--count x", "--count x"},
      {"--count", "--count needs a value"},
      {"--seed -4", "--seed -4"},
      {"--shard 0/3", "--shard 0/3"},
      {"--shard 4/3", "--shard 4/3"},
      {"--shard 2", "--shard 2"},
      {"--threads 0", "--threads 0"},
      {"--colour", "--colour"},
      {"N=AK... S=KQ...", "\"S=KQ...\": SK is given to North already"},
      {"N=AA...", "\"N=AA...\": SA is given twice"},
      {"hcp:N=18-12", "\"hcp:N=18-12\""},
      {"S:W=9-14", "\"S:W=9-14\""},
      {"length:N=4", "unknown constraint \"length:N=4\""},
      {"S:N=7 H:N=7", "no deal meets the constraints"},
      {"hcp:N=36+", "too rare"},
  };
  for (const Case& c : cases) {
    const support::CommandRun run = support::runCommand(std::string("deal ") + c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments;
    EXPECT_TRUE(run.lines.empty()) << c.arguments;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.arguments << ": " << run.errors;
  }
}

}  // namespace
