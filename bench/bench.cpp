// The bench. In one process it solves the fixed full deals of
// bench/positions.txt, first alone and then as whole requests (solve plus
// per-card figures), and prints node counts and times; the total of all
// nodes searched is the signature of the search, which a change meant only
// to speed things up must leave as it is. Then it runs the CGI executable
// as a web server would, one process per request: the fixed cost (a
// one-trick ending), endings of growing size, and every full deal, with time
// and peak memory. Given several CGI executables (--cgi, repeatable; an old
// build, say) it times them side by side in the same run. --pause S waits S
// seconds before each full-deal request, as between a web user's requests:
// a virtual machine's host may take freed memory back meanwhile, and
// faulting it in again is then part of what a request costs.
//
// --quick solves only a few of the deals, in process, and prints one line
// "<search> <nodes>" per search; scripts/check-signatures compares them with
// bench/signatures.txt.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/engine_bench.h"
#include "bench/simulation_bench.h"
#include "bridge/position.h"
#include "cgi/frontend.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> readBodies(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> bodies;
  for (std::string line; std::getline(in, line);)
    if (line.size() >= 56 && line[0] != '#') bodies.push_back(line.substr(0, 56));
  return bodies;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One full deal through the specified solver: the solve alone, then the
// whole request (solve plus per-card figures), as the CGI answers it.
struct SolverRun {
  unsigned solveNodes;
  double solveSeconds;
  unsigned long long requestNodes;
  double requestSeconds;
};

SolverRun runSolver(const std::string& body) {
  SolverRun run;
  int cards[52];
  auto start = Clock::now();
  Position::solve(body.c_str() + 2, cards, true);
  run.solveSeconds = secondsSince(start);
  run.solveNodes = Position::nodeCount;
  const unsigned long long before = Position::nodesAllSolves;
  start = Clock::now();
  solveWithEstimates(body.c_str() + 2, cards);
  run.requestSeconds = secondsSince(start);
  run.requestNodes = Position::nodesAllSolves - before;
  return run;
}

unsigned long long solverNodes(const std::string& body) {
  const SolverRun run = runSolver(body);
  return run.solveNodes + run.requestNodes;
}

// The searches whose node counts the quick run prints, one line each.
struct QuickSearch {
  const char* name;  // as in bench/signatures.txt
  unsigned long long (*nodes)(const std::string& body);
};
unsigned long long engineNodes(const std::string& body) { return engineSignature({body}); }

const QuickSearch kQuickSearches[] = {
    {"solver", solverNodes},
    {"engine", engineNodes},
};

// Deals of positions.txt (numbered from 1, as the full run prints them) for
// the quick run: every strain, and none to three cards on the table, in
// about three seconds.
const size_t kQuickDeals[] = {1, 3, 9, 10, 15, 20, 23};

int quickRun(const std::vector<std::string>& deals) {
  if (!Position::AllocateTables()) return 1;
  for (const QuickSearch& search : kQuickSearches) {
    unsigned long long nodes = 0;
    for (size_t number : kQuickDeals) {
      if (number > deals.size()) {
        std::fprintf(stderr, "positions file has no deal %zu\n", number);
        return 1;
      }
      nodes += search.nodes(deals[number - 1]);
    }
    std::printf("%s %llu\n", search.name, nodes);
  }
  Position::FreeTables();
  return 0;
}

struct Run {
  double seconds;
  long peakKiB;
  bool ok;
};

// One request through the CGI executable: CONTENT_LENGTH set, the body on
// standard input, the response read and checked for a report.
Run runCgi(const std::string& cgi, const std::string& body) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {0, 0, false};
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[0]);
    close(toChild[1]);
    close(fromChild[0]);
    close(fromChild[1]);
    setenv("CONTENT_LENGTH", std::to_string(body.size()).c_str(), 1);
    execl(cgi.c_str(), cgi.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  if (write(toChild[1], body.data(), body.size()) != ssize_t(body.size())) {
    // The report check below fails then.
  }
  close(toChild[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fromChild[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
  close(fromChild[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = secondsSince(start);
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                  output.find("(ns/ew) time=") != std::string::npos;
  return {seconds, usage.ru_maxrss, ok};
}

}  // namespace

int main(int argc, char** argv) {
  std::string positionsFile = BENCH_DIR "/positions.txt";
  std::string endingsFile = BENCH_DIR "/endings.txt";
  std::vector<std::string> cgis;
  int repeat = 1;
  double pause = 0;
  bool inProcess = true;
  bool quick = false;
  bool engineOnly = false;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--cgi" && i + 1 < argc) {
      cgis.push_back(argv[++i]);
    } else if (arg == "--positions" && i + 1 < argc) {
      positionsFile = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--pause" && i + 1 < argc) {
      pause = std::max(0.0, std::atof(argv[++i]));
    } else if (arg == "--no-search") {
      inProcess = false;
    } else if (arg == "--quick") {
      quick = true;
    } else if (arg == "--engine") {
      engineOnly = true;
    } else if (arg == "--simulations") {
      return runSimulationBench();
    } else {
      std::fprintf(stderr,
                   "usage: %s [--positions FILE] [--cgi PATH]... [--repeat N] [--pause SECONDS] "
                   "[--no-search] [--quick] [--engine] [--simulations]\n",
                   argv[0]);
      return 2;
    }
  }
  if (cgis.empty()) cgis.push_back(SOLVER_CGI);
  const std::vector<std::string> deals = readBodies(positionsFile);
  if (quick) return quickRun(deals);
  const std::vector<std::string> endings = readBodies(endingsFile);
  if (deals.empty() || endings.empty()) {
    std::fprintf(stderr, "no positions in %s or %s\n", positionsFile.c_str(), endingsFile.c_str());
    return 1;
  }

  // The fast engine first: its figures and tables on the same deals.
  runEngineBench(deals, true);
  if (engineOnly) return 0;

  if (inProcess) {
    if (!Position::AllocateTables()) return 1;
    unsigned long long signature = 0;
    double searchSeconds = 0;
    std::printf("%-3s %-56s %11s %8s %11s %8s\n", "#", "body", "solve nodes", "seconds",
                "all nodes", "request");
    for (size_t p = 0; p < deals.size(); p++) {
      const SolverRun run = runSolver(deals[p]);
      signature += run.solveNodes + run.requestNodes;
      searchSeconds += run.solveSeconds + run.requestSeconds;
      std::printf("%-3zu %-56s %11u %8.3f %11llu %8.3f\n", p + 1, deals[p].c_str(), run.solveNodes,
                  run.solveSeconds, run.requestNodes, run.requestSeconds);
      std::fflush(stdout);
    }
    Position::FreeTables();
    std::printf("in one process: %.3f s, %.2f million nodes per second\n", searchSeconds,
                signature / searchSeconds / 1e6);
    std::printf("signature %llu\n\n", signature);
  }

  // Requests as processes; the executables take turns on every position.
  const size_t k = cgis.size();
  std::printf("CGI executables:\n");
  for (size_t c = 0; c < k; c++) std::printf("  [%zu] %s\n", c, cgis[c].c_str());

  const std::string oneTrick = "xx001234000000000000000000000000000000000000000000000000";
  std::vector<std::vector<double>> fixed(k);
  std::vector<long> fixedPeak(k, 0);
  for (int r = 0; r < 31; r++)
    for (size_t c = 0; c < k; c++) {
      const Run run = runCgi(cgis[c], oneTrick);
      if (!run.ok) std::printf("  [%zu] one-trick request FAILED\n", c);
      fixed[c].push_back(run.seconds);
      fixedPeak[c] = std::max(fixedPeak[c], run.peakKiB);
    }
  for (size_t c = 0; c < k; c++)
    std::printf("fixed cost [%zu]: one-trick ending, 31 requests: median %.1f ms, peak %.1f MiB\n",
                c, median(fixed[c]) * 1000, fixedPeak[c] / 1024.0);

  std::printf("\nendings by cards per hand: seconds / peak MiB per executable\n");
  for (const std::string& body : endings) {
    int cards = 0;
    for (size_t i = 4; i < 56; i++) cards += body[i] != '0';
    std::printf("  %2d cards:", cards / 4);
    for (size_t c = 0; c < k; c++) {
      const Run run = runCgi(cgis[c], body);
      std::printf("  [%zu] %7.3f s %6.1f MiB%s", c, run.seconds, run.peakKiB / 1024.0,
                  run.ok ? "" : " FAILED");
    }
    std::printf("\n");
    std::fflush(stdout);
  }

  std::printf(
      "\nfull deals as whole requests (median of %d, %.1f s pause before each): seconds per "
      "executable\n",
      repeat, pause);
  std::vector<std::vector<double>> full(k);
  for (size_t p = 0; p < deals.size(); p++) {
    std::printf("  %2zu:", p + 1);
    for (size_t c = 0; c < k; c++) {
      std::vector<double> times;
      bool ok = true;
      for (int r = 0; r < repeat; r++) {
        if (pause > 0) usleep(useconds_t(pause * 1e6));
        const Run run = runCgi(cgis[c], deals[p]);
        ok = ok && run.ok;
        times.push_back(run.seconds);
      }
      full[c].push_back(median(times));
      std::printf("  [%zu] %7.3f%s", c, full[c].back(), ok ? "" : " FAILED");
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  for (size_t c = 0; c < k; c++)
    std::printf("full deals [%zu]: median %.3f s, max %.3f s, total %.3f s\n", c, median(full[c]),
                *std::max_element(full[c].begin(), full[c].end()), [&] {
                  double s = 0;
                  for (double t : full[c]) s += t;
                  return s;
                }());
  if (k > 1)
    for (size_t c = 1; c < k; c++)
      std::printf("median speed-up of [0] over [%zu]: %.2fx\n", c,
                  median(full[c]) / median(full[0]));
  return 0;
}
