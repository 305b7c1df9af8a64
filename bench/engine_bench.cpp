#include "bench/engine_bench.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "engine/batch_order.h"
#include "engine/engine.h"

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

void toCards(const std::string& body, int cards[52]) {
  for (int i = 0; i < 52; i++) cards[i] = body[4 + i] - '0';
}

// The deal as dealt: table cards go back to their players' hands.
bool dealtHands(const std::string& body, int cards[52]) {
  int count[4] = {0, 0, 0, 0};
  for (int i = 0; i < 52; i++) {
    const int v = body[4 + i] - '0';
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
    int cards[52];
    toCards(body, cards);
    engine::Solver solver;
    signature += solver.figures(cards, body[2] - '0', body[3] - '0').nodes;
  }
  return signature;
}

unsigned long long runEngineBench(const std::vector<std::string>& bodies, bool tables) {
  std::printf("engine, per-card figures, one thread, a fresh solver per deal:\n");
  std::printf("%-3s %11s %9s\n", "#", "nodes", "ms");
  std::vector<double> times;
  unsigned long long figureNodes = 0;
  for (size_t p = 0; p < bodies.size(); p++) {
    int cards[52];
    toCards(bodies[p], cards);
    engine::Solver solver;
    const auto start = Clock::now();
    const engine::Figures f = solver.figures(cards, bodies[p][2] - '0', bodies[p][3] - '0');
    const double ms = millisecondsSince(start);
    times.push_back(ms);
    figureNodes += f.nodes;
    std::printf("%-3zu %11llu %9.1f\n", p + 1, (unsigned long long)f.nodes, ms);
    std::fflush(stdout);
  }
  Summary s = summarize(times);
  std::printf(
      "figures: median %.1f ms, max %.1f ms, total %.1f ms; %.2f million nodes per second\n",
      s.median, s.max, s.total, figureNodes / s.total / 1e3);
  std::printf("engine figures signature %llu\n", figureNodes);
  std::printf("peak memory of the process so far: %ld MiB\n\n", peakMiB());
  if (!tables) return figureNodes;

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
  // This machine's speed drifts by tens of per cent within minutes, so the
  // tables run in three rounds, each a one-thread pass over the deals and
  // then a batch on every core set against that same round's one-thread
  // rate. The first pass is reported deal by deal; each deal also keeps its
  // fastest of the three.
  constexpr int kRounds = 3;
  // Every round's batch: each deal four times, in the order ddsolve table
  // would hand them out.
  const size_t boards = deals.size() * 4;
  std::vector<const int*> batch;
  for (size_t board = 0; board < boards; board++)
    batch.push_back(deals[board % deals.size()].data());
  const std::vector<engine::ColumnWork> order =
      engine::batchOrder(batch, engine::batchWindow(cores));
  std::vector<double> best;
  std::vector<double> perCore;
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
    s = summarize(pass);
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

    // The batch on every core: one solver per thread kept for the whole
    // run, handed out one strain of a board at a time.
    std::atomic<size_t> next{0};
    std::vector<double> busy(cores, 0.0);  // per thread: milliseconds spent solving
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < cores; t++)
      pool.emplace_back([&, t] {
        engine::Solver solver;
        for (size_t i; (i = next.fetch_add(1)) < order.size();) {
          const auto columnStart = Clock::now();
          solver.tableColumn(batch[order[i].board], order[i].strain);
          busy[t] += millisecondsSince(columnStart);
        }
      });
    for (std::thread& t : pool) t.join();
    const double seconds = millisecondsSince(start) / 1000;
    double busyTotal = 0;
    for (double b : busy) busyTotal += b;
    perCore.push_back(boards / seconds / oneThreadRate / cores);
    std::printf(
        "round %d: one thread %.2f boards per second; batch on %u threads: %zu tables in %.2f s, "
        "%.2f boards per second (%.2f x the one-thread rate; %.2f per core), threads busy "
        "%.0f%%\n",
        round + 1, oneThreadRate, cores, boards, seconds, boards / seconds,
        boards / seconds / oneThreadRate, perCore.back(),
        100 * busyTotal / (cores * seconds * 1000));
    std::fflush(stdout);
  }
  const Summary b = summarize(best);
  std::printf("tables, the fastest of %d runs a deal: median %.1f ms, max %.1f ms, total %.1f ms\n",
              kRounds, b.median, b.max, b.total);
  std::printf("batch per core, the median of the rounds: %.2f\n", summarize(perCore).median);
  // How fast a core runs plain arithmetic with all of them busy against one
  // alone: what the machine itself gives up when all its cores work.
  const double one = computeSeconds(1), all = computeSeconds(cores);
  std::printf("plain arithmetic on %u threads runs at %.2f of one thread's speed per core\n", cores,
              one / all);
  std::printf("peak memory of the process: %ld MiB\n\n", peakMiB());
  return figureNodes + tableNodes;
}
