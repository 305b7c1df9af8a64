#include "bench/engine_bench.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/batch_pool.h"
#include "engine/engine.h"
#include "notation/request_check.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Summary {
  double median, max, total;
};

Summary summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double total = 0;
  for (double x : v) total += x;
  const size_t n = v.size();
  const double median = n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, n ? v.back() : 0, total};
}

// The one-thread times of the engine before the work on speed of the hard
// deals began (this machine, 15 cores, quiet; each deal's fastest of three
// runs): the targets are set against them.
struct Today {
  double total, max;  // milliseconds
};
constexpr Today kFiguresToday{256.0, 57.0};
constexpr Today kTablesToday{2090.0, 235.0};
// The targets: the total time 0.6 of today's, the slowest deal's 0.5.
constexpr double kTotalTarget = 0.6;
constexpr double kSlowestTarget = 0.5;
// On all cores: the threads busy at least this share of the batch, and the
// per-core figure at least this share of what plain arithmetic keeps.
constexpr double kBusyTarget = 0.95;
constexpr double kPerCoreTarget = 0.95;

void printTarget(const char* what, double value, double target, bool atMost) {
  const bool met = atMost ? value <= target : value >= target;
  std::printf("  %-34s %8.2f  target %s %8.2f  %s\n", what, value, atMost ? "<=" : ">=", target,
              met ? "met" : "not met");
}

// A set's fastest-of-three times against today's.
void printTimeTargets(const char* set, const Summary& s, const Today& today) {
  char what[64];
  std::snprintf(what, sizeof what, "%s total, ms", set);
  printTarget(what, s.total, kTotalTarget * today.total, true);
  std::snprintf(what, sizeof what, "%s slowest deal, ms", set);
  printTarget(what, s.max, kSlowestTarget * today.max, true);
  std::printf("  (today: total %.0f ms, slowest deal %.0f ms; now %.2f and %.2f of them)\n",
              today.total, today.max, s.total / today.total, s.max / today.max);
}

// The position as every engine reader takes it; a body it refuses stops the bench.
notation::RequestPosition position(const std::string& body) {
  notation::RequestPosition p =
      notation::readRequest(body.data(), body.size(), notation::RequestRules::kExact);
  if (!p.error.empty()) {
    std::fprintf(stderr, "bench: %s: %s\n", body.c_str(), p.error.c_str());
    std::exit(1);
  }
  return p;
}

// The deal as dealt: table cards go back to their players' hands.
bool dealtHands(const std::string& body, int cards[52]) {
  const notation::RequestPosition p = position(body);
  int count[4] = {0, 0, 0, 0};
  for (int i = 0; i < 52; i++) {
    const int v = p.cards[i];
    cards[i] = v >= 5 ? v - 4 : v;
    if (cards[i] >= 1 && cards[i] <= 4) count[cards[i] - 1]++;
  }
  return count[0] == 13 && count[1] == 13 && count[2] == 13 && count[3] == 13;
}

// Seconds for a fixed amount of plain arithmetic on each of threads at
// once: how much slower every core runs when all are busy, whatever the
// engine does (shared physical cores, power limits).
double computeSeconds(unsigned threads) {
  std::vector<std::thread> pool;
  std::vector<std::uint64_t> sink(threads);
  const auto start = Clock::now();
  for (unsigned t = 0; t < threads; t++)
    pool.emplace_back([&sink, t] {
      // Four independent chains keep several units of a core busy, as the
      // search does; one chain would only measure its latency.
      std::uint64_t a = t + 1, b = t + 7, c = t + 13, d = t + 29;
      for (long i = 0; i < 150000000L; i++) {
        a ^= a << 13, a ^= a >> 7, a ^= a << 17;
        b ^= b << 13, b ^= b >> 7, b ^= b << 17;
        c ^= c << 13, c ^= c >> 7, c ^= c << 17;
        d ^= d << 13, d ^= d >> 7, d ^= d << 17;
      }
      sink[t] = a + b + c + d;
    });
  for (std::thread& t : pool) t.join();
  const double seconds = millisecondsSince(start) / 1000;
  std::uint64_t all = 0;
  for (std::uint64_t x : sink) all ^= x;
  if (all == 42) std::printf(" ");  // keeps the loops from being optimised away
  return seconds;
}

long peakMiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

unsigned long long engineSignature(const std::vector<std::string>& bodies) {
  unsigned long long signature = 0;
  for (const std::string& body : bodies) {
    const notation::RequestPosition p = position(body);
    engine::Solver solver;
    signature += solver.figures(p.cards.data(), p.strain, p.mover).nodes;
  }
  return signature;
}

unsigned long long runEngineBench(const std::vector<std::string>& bodies, bool tables) {
  // This machine's speed drifts by tens of per cent within minutes, so every
  // one-thread set runs in three rounds: the first is reported deal by deal,
  // and each deal also keeps its fastest of the three.
  constexpr int kRounds = 3;
  std::printf("engine, per-card figures, one thread, a fresh solver per deal:\n");
  std::printf("%-3s %11s %9s\n", "#", "nodes", "ms");
  std::vector<double> figuresBest;
  unsigned long long figureNodes = 0;
  std::vector<notation::RequestPosition> positions;
  for (const std::string& body : bodies) positions.push_back(position(body));
  for (int round = 0; round < kRounds; round++) {
    std::vector<double> pass;
    for (size_t p = 0; p < bodies.size(); p++) {
      const notation::RequestPosition position = positions[p];
      engine::Solver solver;
      const auto start = Clock::now();
      const engine::Figures f =
          solver.figures(position.cards.data(), position.strain, position.mover);
      const double ms = millisecondsSince(start);
      pass.push_back(ms);
      if (round > 0) continue;
      figureNodes += f.nodes;
      std::printf("%-3zu %11llu %9.1f\n", p + 1, (unsigned long long)f.nodes, ms);
      std::fflush(stdout);
    }
    if (round == 0) {
      const Summary s = summarize(pass);
      std::printf(
          "figures: median %.1f ms, max %.1f ms, total %.1f ms; %.2f million nodes per second\n",
          s.median, s.max, s.total, figureNodes / s.total / 1e3);
      std::printf("engine figures signature %llu\n", figureNodes);
      figuresBest = pass;
    }
    for (size_t p = 0; p < pass.size(); p++) figuresBest[p] = std::min(figuresBest[p], pass[p]);
  }
  const Summary figures = summarize(figuresBest);
  std::printf(
      "figures, the fastest of %d runs a deal: median %.1f ms, max %.1f ms, total %.1f ms\n",
      kRounds, figures.median, figures.max, figures.total);
  std::printf("peak memory of the process so far: %ld MiB\n\n", peakMiB());
  if (!tables) {
    std::printf("targets, one thread, the fastest of %d runs a deal:\n", kRounds);
    printTimeTargets("figures", figures, kFiguresToday);
    std::printf("\n");
    return figureNodes;
  }

  std::vector<std::array<int, 52>> deals;
  for (const std::string& body : bodies) {
    std::array<int, 52> cards;
    if (dealtHands(body, cards.data())) deals.push_back(cards);
  }
  std::printf("engine, 4x5 tables of the deals as dealt, one thread, a fresh solver per deal:\n");
  // Deal p's table by a fresh solver: its milliseconds, and its nodes.
  const auto timedTable = [&](size_t p, unsigned long long* nodes) {
    engine::Solver solver;
    const auto start = Clock::now();
    *nodes = solver.table(deals[p].data()).nodes;
    return millisecondsSince(start);
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Each round a one-thread pass over the deals and then a batch on every
  // core, set against that same round's one-thread rate. Every round's
  // batch: each deal four times, in the order ddsolve table would hand them
  // out (made once, outside the time).
  const size_t boards = deals.size() * 4;
  std::vector<const int*> batch;
  for (size_t board = 0; board < boards; board++)
    batch.push_back(deals[board % deals.size()].data());
  const std::vector<engine::ColumnWork> order =
      engine::batchOrder(batch, engine::batchWindow(cores));
  std::vector<double> best;
  std::vector<double> perCore, busyShare;
  unsigned long long tableNodes = 0;
  for (int round = 0; round < kRounds; round++) {
    std::vector<double> pass;
    unsigned long long nodes = 0;
    for (size_t p = 0; p < deals.size(); p++) {
      unsigned long long dealNodes = 0;
      const double ms = timedTable(p, &dealNodes);
      pass.push_back(ms);
      nodes += dealNodes;
      if (round == 0) {
        std::printf("%-3zu %11llu %9.1f\n", p + 1, dealNodes, ms);
        std::fflush(stdout);
      }
    }
    const Summary s = summarize(pass);
    const double oneThreadRate = deals.size() / (s.total / 1000);
    if (round == 0) {
      tableNodes = nodes;
      best = pass;
      std::printf(
          "tables: median %.1f ms, max %.1f ms, total %.1f ms; %.2f million nodes per second; "
          "%.2f boards per second\n",
          s.median, s.max, s.total, tableNodes / s.total / 1e3, oneThreadRate);
      std::printf("engine tables signature %llu\n", tableNodes);
    }
    for (size_t p = 0; p < deals.size(); p++) best[p] = std::min(best[p], pass[p]);

    // The batch on every core, as ddsolve table runs it.
    std::vector<engine::ColumnWork> roundOrder = order;
    const auto start = Clock::now();
    engine::BatchPool pool(batch, std::move(roundOrder), cores);
    pool.wait();
    const double seconds = millisecondsSince(start) / 1000;
    perCore.push_back(boards / seconds / oneThreadRate / cores);
    busyShare.push_back(pool.busyMilliseconds() / (cores * seconds * 1000));
    std::printf(
        "round %d: one thread %.2f boards per second; batch on %u threads: %zu tables in %.2f s, "
        "%.2f boards per second (%.2f x the one-thread rate; %.2f per core), threads busy "
        "%.0f%%\n",
        round + 1, oneThreadRate, cores, boards, seconds, boards / seconds,
        boards / seconds / oneThreadRate, perCore.back(), 100 * busyShare.back());
    std::fflush(stdout);
  }
  const Summary b = summarize(best);
  std::printf("tables, the fastest of %d runs a deal: median %.1f ms, max %.1f ms, total %.1f ms\n",
              kRounds, b.median, b.max, b.total);
  const double batchPerCore = summarize(perCore).median;
  std::printf("batch per core, the median of the rounds: %.2f\n", batchPerCore);
  // How fast a core runs plain arithmetic with all of them busy against one
  // alone: what the machine itself gives up when all its cores work.
  const double one = computeSeconds(1), all = computeSeconds(cores);
  const double arithmeticPerCore = one / all;
  std::printf("plain arithmetic on %u threads runs at %.2f of one thread's speed per core\n", cores,
              arithmeticPerCore);
  std::printf("peak memory of the process: %ld MiB\n\n", peakMiB());

  std::printf("targets, one thread, the fastest of %d runs a deal:\n", kRounds);
  printTimeTargets("figures", figures, kFiguresToday);
  printTimeTargets("tables", b, kTablesToday);
  std::printf("targets, the batch on %u threads (the median of the rounds):\n", cores);
  printTarget("threads busy, %", 100 * summarize(busyShare).median, 100 * kBusyTarget, false);
  printTarget("per core / plain arithmetic's", batchPerCore / arithmeticPerCore, kPerCoreTarget,
              false);
  std::printf("\n");
  return figureNodes + tableNodes;
}
