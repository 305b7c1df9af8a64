// Two builds of the engine in one process, timed side by side on the bench's
// full deals: on a machine whose speed drifts by tens of per cent within
// minutes, runs of one build after the other cannot tell a few per cent
// apart. Each deal is solved by both builds in turn, the one to go first
// alternating, and each build keeps its best time per deal.
//
// Built by scripts/engine-compare: the older build's sources are compiled
// with its namespace renamed to engine_old, and OLD_ENGINE_HEADER names its
// engine.h.
//   engine_compare DEALS [RUNS] [--figures]
// DEALS: one full deal a line, 52 digits (1..4: the hand of each card).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#define engine engine_old
#include OLD_ENGINE_HEADER
#undef engine
#include "engine/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds from before seats and strains were typed take them as plain ints.
template <typename Solver>
void solveFigures(Solver& solver, const int cards[52], int strain, int mover) {
  if constexpr (std::is_invocable_v<decltype(&Solver::figures), Solver&, const int*, int, int>)
    solver.figures(cards, strain, mover);
  else
    solver.figures(cards, notation::strainAt(strain), notation::seatAt(mover));
}

// Every card's figures for each of the 20 strains and players to move, one
// solver for the deal; or the deal's 4x5 table.
template <typename Solver>
double solveMilliseconds(const int cards[52], bool figures, unsigned long long* nodes) {
  Solver solver;  // made outside the time, as the bench does
  const auto start = Clock::now();
  if (figures) {
    for (int strain = 0; strain < 5; strain++)
      for (int mover = 0; mover < 4; mover++) solveFigures(solver, cards, strain, mover);
  } else {
    solver.table(cards);
  }
  *nodes = solver.nodes();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: engine_compare DEALS [RUNS] [--figures]\n");
    return 2;
  }
  int runs = 3;
  bool figures = false;
  for (int i = 2; i < argc; i++) {
    if (std::strcmp(argv[i], "--figures") == 0)
      figures = true;
    else
      runs = std::max(1, std::atoi(argv[i]));
  }
  std::ifstream in(argv[1]);
  std::vector<std::vector<int>> deals;
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 52) continue;
    std::vector<int> cards(52);
    for (int i = 0; i < 52; i++) cards[i] = line[i] - '0';
    deals.push_back(cards);
  }
  if (deals.empty()) {
    std::fprintf(stderr, "engine_compare: no deals in %s\n", argv[1]);
    return 2;
  }
  std::vector<double> oldBest(deals.size(), 1e300), newBest(deals.size(), 1e300);
  unsigned long long oldNodes = 0, newNodes = 0;
  for (int run = 0; run < runs; run++) {
    for (size_t d = 0; d < deals.size(); d++) {
      unsigned long long nodesOld = 0, nodesNew = 0;
      for (int turn = 0; turn < 2; turn++) {
        if ((run + d + turn) % 2 == 0)
          oldBest[d] = std::min(oldBest[d], solveMilliseconds<engine_old::Solver>(
                                                deals[d].data(), figures, &nodesOld));
        else
          newBest[d] = std::min(
              newBest[d], solveMilliseconds<engine::Solver>(deals[d].data(), figures, &nodesNew));
      }
      if (run == 0) {
        oldNodes += nodesOld;
        newNodes += nodesNew;
      }
    }
  }
  double oldTotal = 0, newTotal = 0;
  std::vector<double> ratio;
  for (size_t d = 0; d < deals.size(); d++) {
    oldTotal += oldBest[d];
    newTotal += newBest[d];
    ratio.push_back(newBest[d] / oldBest[d]);
  }
  std::printf("%zu deals, %s, best of %d runs a deal\n", deals.size(),
              figures ? "every card's figures for the 20 strains and players" : "4x5 tables", runs);
  std::printf("old: total %.0f ms, median %.1f ms, %llu nodes\n", oldTotal, median(oldBest),
              oldNodes);
  std::printf("new: total %.0f ms, median %.1f ms, %llu nodes\n", newTotal, median(newBest),
              newNodes);
  std::printf("new/old: total %.3f, median of the deals' ratios %.3f\n", newTotal / oldTotal,
              median(ratio));
  return 0;
}
