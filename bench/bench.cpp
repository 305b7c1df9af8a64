// Solves a fixed set of positions, first alone and then as whole requests
// (solve plus per-card figures), and prints node counts and times. The total
// of all nodes searched is the signature of the search: a change meant only
// to speed things up must leave it as it is.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/position.h"
#include "cgi/frontend.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : BENCH_POSITIONS;
  std::ifstream in(file);
  std::vector<std::string> bodies;
  for (std::string line; std::getline(in, line);)
    if (line.size() >= 56 && line[0] != '#') bodies.push_back(line.substr(0, 56));
  if (bodies.empty()) {
    std::fprintf(stderr, "no positions in %s\n", file);
    return 1;
  }
  if (!Position::AllocateTables()) return 1;
  unsigned long long signature = 0;
  double solveSeconds = 0, requestSeconds = 0;
  std::printf("%-3s %-56s %11s %8s %11s %8s\n", "#", "body", "solve nodes", "seconds", "all nodes",
              "request");
  for (size_t p = 0; p < bodies.size(); p++) {
    int cards[52];
    auto start = std::chrono::steady_clock::now();
    Position::solve(bodies[p].c_str() + 2, cards, true);
    const double solveTime = secondsSince(start);
    const unsigned solveNodes = Position::nodeCount;

    const unsigned long long before = Position::nodesAllSolves;
    start = std::chrono::steady_clock::now();
    solveWithEstimates(bodies[p].c_str() + 2, cards);
    const double requestTime = secondsSince(start);
    const unsigned long long requestNodes = Position::nodesAllSolves - before;

    signature += solveNodes + requestNodes;
    solveSeconds += solveTime;
    requestSeconds += requestTime;
    std::printf("%-3zu %-56s %11u %8.3f %11llu %8.3f\n", p + 1, bodies[p].c_str(), solveNodes,
                solveTime, requestNodes, requestTime);
    std::fflush(stdout);
  }
  std::printf("solves: %.3f s; whole requests: %.3f s; %.2f million nodes per second\n",
              solveSeconds, requestSeconds, signature / (solveSeconds + requestSeconds) / 1e6);
  std::printf("signature %llu\n", signature);
  Position::FreeTables();
  return 0;
}
