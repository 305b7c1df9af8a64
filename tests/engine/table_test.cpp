// The engine's 4x5 table against its own single solves and the specified
// solver, and ddsolve table run as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/position.h"
#include "engine/batch_order.h"
#include "engine/batch_pool.h"
#include "engine/engine.h"
#include "engine/estimates.h"
#include "engine/par.h"
#include "notation/pbn.h"
#include "notation/table_json.h"
#include "support/deals.h"
#include "support/fixtures.h"

namespace {

using notation::declarerAt;
using notation::seatAt;
using notation::strainAt;

TEST(EngineTable, EqualsTwentySingleSolves) {
  // Separate solvers, so nothing the table solve leaves behind in its own solver can reach the
  // single solves it is compared with.
  engine::Solver tables, singles;
  for (uint32_t seed : {11u, 12u, 13u}) {
    std::mt19937 rng(seed);
    const deals::Deal deal = deals::randomFullDeal(rng, 4, 0);
    const engine::TrickTable table = tables.table(deal.cards.data());
    ASSERT_FALSE(table.stopped);
    for (int declarer = 0; declarer < 4; ++declarer) {
      for (int strain = 0; strain < 5; ++strain) {
        // The opening lead is the declarer's left-hand opponent's.
        const int defenders =
            singles.tricks(deal.cards.data(), strainAt(strain), seatAt(declarer + 1));
        // The single solve counts the tricks of the leader's side, the table those of the
        // declarer. If the defenders take 4, the table must say 9.
        EXPECT_EQ(table.tricks(declarerAt(declarer), strainAt(strain)), 13 - defenders)
            << "seed " << seed << " declarer " << declarer << " strain " << strain;
      }
    }
  }
}

// A batch hands out every column once, a window of boards after another
// (the last takes the boards short of a whole one); within a window notrump
// first, and each group slowest-looking first.
TEST(BatchOrder, EveryColumnOnceWindowByWindowNotrumpFirstSlowestFirst) {
  std::mt19937 rng(5);
  std::vector<deals::Deal> pool;
  for (int i = 0; i < 12; i++) pool.push_back(deals::randomFullDeal(rng, 4, 0));
  struct Case {
    size_t boards, window;
  };
  // The sizes cover no boards, fewer boards than a window (1 of 4, 5 of 60), an exact fit (12 by
  // 4), a remainder (7 by 3, 11 by 4) and windows of a single board.
  for (const Case c :
       {Case{0, 4}, Case{1, 4}, Case{7, 3}, Case{12, 4}, Case{11, 4}, Case{5, 60}, Case{9, 1}}) {
    // The batch points into pool, so pool must not grow or go away while the order is being
    // checked.
    std::vector<const int*> batch;
    for (size_t b = 0; b < c.boards; b++) batch.push_back(pool[b].cards.data());
    const std::vector<engine::ColumnWork> order = engine::batchOrder(batch, c.window);
    ASSERT_EQ(order.size(), c.boards * 5);
    std::vector<int> seen(c.boards * 5, 0);
    for (size_t i = 0; i < order.size(); i++) {
      const engine::ColumnWork w = order[i];
      ASSERT_LT(w.board, c.boards);
      seen[w.board * 5 + notation::index(w.strain)]++;
      if (i == 0) continue;
      const engine::ColumnWork p = order[i - 1];
      // The boards short of a whole window belong to the last one.
      const size_t windows = std::max<size_t>(1, c.boards / c.window);
      // With 7 boards and a window of 3 there are 2 windows: board 6 gives 6 / 3 = 2, capped to 1,
      // so the last window holds boards 3 to 6. With 5 boards and a window of 60 the count is
      // raised from 0 to 1, without which windows - 1 would wrap round.
      const size_t window = std::min(w.board / c.window, windows - 1);
      const size_t lastWindow = std::min(p.board / c.window, windows - 1);
      // Comparing each column with the one just before it is enough, because a chain of neighbours
      // in order is in order throughout.
      EXPECT_GE(window, lastWindow) << "column " << i;
      // A new window starts afresh with its own notrump columns, so the two rules below do not
      // reach across the boundary.
      if (window != lastWindow) continue;
      const bool notrump = w.strain == notation::Strain::kNotrump;
      const bool lastNotrump = p.strain == notation::Strain::kNotrump;
      EXPECT_FALSE(notrump && !lastNotrump) << "column " << i;
      // Estimates are compared only within a group: the first suit column may well look slower
      // than the notrump column before it. Equal estimates may come in either order.
      if (notrump == lastNotrump) {
        EXPECT_LE(engine::columnCostEstimate(batch[w.board], w.strain),
                  engine::columnCostEstimate(batch[p.board], p.strain))
            << "column " << i;
      }
    }
    for (int n : seen) EXPECT_EQ(n, 1) << c.boards << " boards, window " << c.window;
  }
}

// The pool's tables are the single solver's, however the strains of a board
// are spread over threads (a board twice in the batch, more threads than
// boards, no boards at all).
TEST(BatchPool, TablesOfOneSolverOnAnyNumberOfThreads) {
  std::mt19937 rng(41);
  std::vector<deals::Deal> pool;
  for (int i = 0; i < 3; i++) pool.push_back(deals::randomFullDeal(rng, 4, 0));
  engine::Solver solver;
  std::vector<engine::TrickTable> expected;
  for (const deals::Deal& deal : pool) expected.push_back(solver.table(deal.cards.data()));
  // Indexes into pool, with board 0 repeated. The 3 threads below are fewer than these four
  // boards, the 16 are more.
  const std::vector<size_t> batch = {0, 1, 0, 2};
  for (size_t threads : {3, 16}) {
    std::vector<const int*> deals;
    for (size_t d : batch) deals.push_back(pool[d].cards.data());
    engine::BatchPool batchPool(deals, threads);
    EXPECT_LE(batchPool.threadCount(), threads);
    for (size_t board = 0; board < batch.size(); board++) {
      // A board's table is read only once waitFor has reported it ready. The deadline makes a
      // board that never finishes fail here.
      ASSERT_TRUE(
          batchPool.waitFor(board, std::chrono::steady_clock::now() + std::chrono::minutes(1)));
      const engine::TrickTable& table = batchPool.table(board);
      const engine::TrickTable& single = expected[batch[board]];
      for (int declarer = 0; declarer < 4; declarer++)
        for (int strain = 0; strain < 5; strain++)
          EXPECT_EQ(table.tricks(declarerAt(declarer), strainAt(strain)),
                    single.tricks(declarerAt(declarer), strainAt(strain)))
              << threads << " threads, board " << board << ", declarer " << declarer << ", strain "
              << strain;
    }
    // The totals below are read only after the whole batch is done.
    batchPool.wait();
    EXPECT_EQ(batchPool.solvedCount(), batch.size());
    EXPECT_GT(batchPool.busyMilliseconds(), 0);
  }
  // Four threads are asked for, but with no boards none may be started, and wait must still
  // return.
  engine::BatchPool empty({}, 4);
  empty.wait();
  EXPECT_EQ(empty.threadCount(), 0u);
  EXPECT_EQ(empty.solvedCount(), 0u);
}

// The specified solver takes seconds on a full deal: one deal, one declarer
// per strain.
TEST(FullDealsTable, MatchesTheSpecifiedSolver) {
  ensureTables();
  engine::Solver solver;
  for (uint32_t seed : {21u}) {
    std::mt19937 rng(seed);
    const deals::Deal deal = deals::randomFullDeal(rng, 4, 0);
    const engine::TrickTable table = solver.table(deal.cards.data());
    for (int strain = 0; strain < 5; ++strain) {
      // The declarer moves on one seat with each strain: seed 21 starts at 21 % 4 = 1, East, with
      // South to lead, and comes back to East at notrump.
      const int declarer = (strain + seed) % 4, leader = (declarer + 1) % 4;
      ASSERT_TRUE(Position::solve(deal.cards.data(), char(strain), leader, true));
      // Position leaves its result in static members, one for each side, so it has to be read
      // before the next solve.
      const int taken = declarer % 2 == 0 ? Position::tricksNS : Position::tricksEW;
      EXPECT_EQ(table.tricks(declarerAt(declarer), strainAt(strain)), taken)
          << "seed " << seed << " declarer " << declarer << " strain " << strain;
    }
  }
}

// A deal whose diamond column goes wrong when an entry stored after the
// leader drew trumps forgets the trumps that let him: East's 4 diamonds.
TEST(FullDealsTable, DrawingTrumpsKeepsTheTrumpsInTheEntry) {
  ensureTables();
  const char* hands[4] = {"652.4.KJ8.KQJ653", "T83.AT62.762.T87", "AKQ974.K97.AT3.9",
                          "J.QJ853.Q954.A42"};
  int cards[52] = {};
  // Hands are in the order North, East, South, West, each written spades.hearts.diamonds.clubs,
  // and a card's owner is stored as 1 to 4.
  for (int p = 0; p < 4; p++) place(cards, p + 1, hands[p]);
  engine::Solver solver;
  const engine::TableColumn column = solver.tableColumn(cards, notation::Strain::kDiamonds);
  // Strain 2 is diamonds and leader 2 is South, on East's left, so the East-West tricks are those
  // of East as declarer.
  ASSERT_TRUE(Position::solve(cards, char(2), 2, true));
  EXPECT_EQ(column.tricks(notation::Declarer(notation::Seat::kEast)), Position::tricksEW);
}

// An exit status of -1 means the command could not be started or did not exit normally, so it
// cannot match a status the tests expect.
struct CommandRun {
  std::string output;
  int exitStatus = -1;
};

// Runs the built ddsolve with the arguments (the shell splits them).
CommandRun ddsolve(const std::string& arguments) {
  CommandRun run;
  // Going through the shell is what lets the arguments hold a redirection such as "< file". Error
  // output is dropped, so output holds standard output alone.
  FILE* pipe = popen((std::string(DDSOLVE) + " " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // The pipe is closed only after it has been read to its end: closing it earlier could cut the
  // command off while it is still writing.
  const int status = pclose(pipe);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Returns the path of a new file holding text, which the caller removes. mkstemp fills in the X's
// in place, so name has to be a writable array.
std::string temporaryFile(const std::string& text) {
  char name[] = "/tmp/table_test_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  close(fd);
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // before its name is returned.
  std::ofstream(name, std::ios::binary) << text;
  return name;
}

// A newline at the very end adds no empty line, so the result's size is the number of lines
// printed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Everything of a board's JSON line but the time it took.
std::string withoutTime(const std::string& line) { return line.substr(0, line.rfind(",\"ms\":")); }

TEST(TableCommand, BoardsInFileOrderWithErrorsBetween) {
  // Two boards with a bad one between them.
  std::mt19937 rng(31);
  std::string record;
  for (int i = 0; i < 2; ++i) {
    const deals::Deal deal = deals::randomFullDeal(rng, 4, 0);
    std::array<int, 52> cards;
    std::copy(deal.cards.begin(), deal.cards.end(), cards.begin());
    // The two good boards differ in dealer and vulnerability, so results paired with the wrong
    // board's tags would show.
    record += "[Event \"Test\"]\n[Board \"" + std::to_string(i + 1) + "\"]\n[Dealer \"" +
              (i ? "W" : "E") + "\"]\n[Vulnerable \"" + (i ? "Both" : "NS") + "\"]\n[Deal \"" +
              pbn::dealText(cards) + "\"]\n\n";
    if (i == 0) record += "[Board \"bad\"]\n[Deal \"N:AKQ\"]\n\n";
  }
  const std::vector<pbn::Board> boards = pbn::read(record);
  // The bad board is kept as an entry with its error set, which is why the good ones are at 0 and
  // 2.
  ASSERT_EQ(boards.size(), 3u);
  engine::Solver solver;
  std::vector<engine::TrickTable> tables(3);
  std::vector<engine::Par> pars(3);
  std::vector<std::string> expected(3);
  for (int i : {0, 2}) {
    const pbn::Board& board = boards[i];
    tables[i] = solver.table(board.cards.data());
    pars[i] = engine::par(tables[i], board.dealer, board.vulnerability);
    notation::DealResults results;
    // Copies the twenty counts as one flat block, which relies on both tables having four rows of
    // five in the same order.
    std::copy(&tables[i].rows()[0][0], &tables[i].rows()[0][0] + 20, &results.tricks[0][0]);
    results.parScore = pars[i].score;
    results.parContracts = pars[i].contracts;
    expected[i] = withoutTime(notation::boardJson(board.number, pbn::dealText(board.cards),
                                                  board.dealer, board.vulnerability, results, 0));
  }
  const std::string file = temporaryFile(record);

  // The same record is given once as a named file on two threads and once on standard input on one
  // thread, and the output must be the same but for the name in the error line.
  for (const std::string& arguments : {"--threads 2 " + file, "--threads 1 < " + file}) {
    const CommandRun run = ddsolve("table " + arguments);
    const std::vector<std::string> out = lines(run.output);
    // One bad board is enough for an exit status of 1, though the other two are solved and
    // printed.
    EXPECT_EQ(run.exitStatus, 1) << arguments;
    ASSERT_EQ(out.size(), 3u) << arguments << "\n" << run.output;
    EXPECT_EQ(withoutTime(out[0]), expected[0]) << arguments;
    // Standard input is named "-".
    const std::string name = arguments[10] == '2' ? file : "-";
    // Games count from 1, so the bad board is game 2. The name follows from the character after
    // "--threads ", at index 10, which tells the two runs apart.
    EXPECT_EQ(out[1], notation::boardErrorJson(name, 2, "bad", "the Deal has 1 hands"))
        << arguments;
    EXPECT_EQ(withoutTime(out[2]), expected[2]) << arguments;
  }

  // As PBN: every game back, every tag kept, the results added to the good ones.
  const CommandRun written = ddsolve("table --pbn " + file);
  EXPECT_EQ(written.exitStatus, 1);
  const std::vector<pbn::Board> back = pbn::read(written.output);
  ASSERT_EQ(back.size(), boards.size()) << written.output;
  for (size_t i = 0; i < boards.size(); ++i) {
    // A solved board gains three tags, while the bad one must come back with just its own.
    const size_t added = boards[i].error.empty() ? 3 : 0;
    ASSERT_EQ(back[i].tags.size(), boards[i].tags.size() + added) << i;
    // Comparing by position also shows that the original tags keep their order and that the new
    // ones come after them.
    for (size_t t = 0; t < boards[i].tags.size(); ++t) {
      EXPECT_EQ(back[i].tags[t].name, boards[i].tags[t].name);
      EXPECT_EQ(back[i].tags[t].value, boards[i].tags[t].value);
    }
    if (!added) continue;
    // The score is given from North-South's side whoever gains, so a par for East-West appears as
    // a negative number after "NS".
    EXPECT_EQ(back[i].find("OptimumScore")->value, "NS " + std::to_string(pars[i].score));
    const std::string digits = back[i].find("DoubleDummyTricks")->value;
    ASSERT_EQ(digits.size(), 20u);
    // North's notrump tricks come first, West's clubs last.
    EXPECT_EQ(digits[0],
              "0123456789abcd"[tables[i].tricks(notation::Declarer(notation::Seat::kNorth),
                                                notation::Strain::kNotrump)]);
    // Checking the two ends of the twenty digits pins down the direction of both seats and
    // strains. Counts above 9 are written as letters, up to "d" for 13.
    EXPECT_EQ(digits[19],
              "0123456789abcd"[tables[i].tricks(notation::Declarer(notation::Seat::kWest),
                                                notation::Strain::kClubs)]);
  }
  std::remove(file.c_str());

  const CommandRun missing = ddsolve("table /nonexistent/file.pbn");
  EXPECT_EQ(missing.exitStatus, 1);
  // Only the start of the line is compared, leaving the wording of the error open. Game 0 stands
  // for the file as a whole, as no game was read.
  EXPECT_EQ(missing.output.find("{\"file\":\"/nonexistent/file.pbn\",\"game\":0,"), 0u)
      << missing.output;
  // The file has been removed by now, and a missing file gives 1, so a status of 2 can only come
  // from the unknown option.
  EXPECT_EQ(ddsolve("table --frobnicate " + file).exitStatus, 2);
}

}  // namespace
