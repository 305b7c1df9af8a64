// Solves a fixed set of positions as whole requests (solve plus per-card
// figures) and prints the node counts, whose total is the search signature,
// and the times.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/position.h"
#include "cgi/frontend.h"

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : BENCH_POSITIONS;
  std::ifstream in(file);
  std::vector<std::string> bodies;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') bodies.push_back(line.substr(0, line.find('\t')));
  if (bodies.empty()) {
    std::fprintf(stderr, "no positions in %s\n", file);
    return 1;
  }
  if (!Position::AllocateTables()) return 1;
  unsigned long long totalSolveNodes = 0, totalRequestNodes = 0;
  double totalSeconds = 0;
  std::printf("%-4s %-58s %12s %12s %9s\n", "#", "body", "solve nodes", "report nodes", "seconds");
  for (size_t p = 0; p < bodies.size(); p++) {
    int cards[52];
    const auto start = std::chrono::steady_clock::now();
    Position::solve(bodies[p].c_str() + 2, cards, true);
    const unsigned solveNodes = Position::nodeCount;
    solveWithEstimates(bodies[p].c_str() + 2, cards);
    const unsigned requestNodes = Position::nodeCount;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totalSolveNodes += solveNodes;
    totalRequestNodes += requestNodes;
    totalSeconds += seconds;
    std::printf("%-4zu %-58s %12u %12u %9.3f\n", p + 1, bodies[p].c_str(), solveNodes, requestNodes,
                seconds);
    std::fflush(stdout);
  }
  std::printf("signature %llu\n", totalSolveNodes + totalRequestNodes);
  std::printf("total seconds %.3f\n", totalSeconds);
  Position::FreeTables();
  return 0;
}
