/*
 * Times the simulation code at three levels: dealing on its own, opening leads solved over dealt
 * hands, and a long run that keeps no deals. Constraint texts are parsed first, a Dealer is built
 * from the result, and the run functions pass each deal to a callback. The deals collected by the
 * lead run are solved again by a single solver, so both timings cover the same hands. The long run
 * comes last and is judged by the process's peak memory, which earlier steps have already raised.
 */
#include "bench/simulation_bench.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/dealer.h"
#include "engine/simulation.h"
#include "engine/simulation_runs.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system time summed over all threads of the process, so a difference between two
// readings can exceed the elapsed time: 15 busy threads add about 15 seconds per second.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A high-water mark that never falls, even after memory is freed; ru_maxrss is in KiB on Linux,
// hence the division.
double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024;
}

// Overwrites constraints with the parsed result and prints the reason if they are refused; the
// caller builds the Dealer itself, so that it can time that step.
bool dealerOf(const std::vector<std::string>& arguments, notation::DealConstraints& constraints) {
  constraints = notation::parseConstraints(arguments);
  if (!constraints.error.empty()) {
    std::printf("  constraints refused: %s\n", constraints.error.c_str());
    return false;
  }
  return true;
}

}  // namespace

// The result becomes the bench's exit code: refused constraints or a failed run end it with 1 at
// once, skipping the later measurements.
int runSimulationBench() {
  const int cores = int(std::thread::hardware_concurrency());
  std::printf("simulations (%d cores)\n", cores);
  std::string error;

  // The dealer alone, one thread: deals a second for constraints of several kinds.
  const std::vector<std::vector<std::string>> dealings = {
      {"hcp:N=20-21", "S:N=6+"},                     // one seat, about 1 deal in 1,000
      {"hcp:N=15-17", "balanced:N", "hcp:S=10-12"},  // a second seat by drawing again
      {"hcp:NS=30+"},                                // a side alone, by drawing again
      {},
  };
  for (const std::vector<std::string>& arguments : dealings) {
    notation::DealConstraints constraints;
    if (!dealerOf(arguments, constraints)) return 1;
    const auto made = Clock::now();
    const engine::Dealer dealer(constraints);
    const double prepare = secondsSince(made);
    if (!dealer.error().empty()) {
      std::printf("  dealer refused: %s\n", dealer.error().c_str());
      return 1;
    }
    // The thread count stays at its default here, and the "1 thread" label printed below depends
    // on that.
    engine::RunSettings settings;
    settings.count = 200000;
    unsigned long long check = 0;
    const auto start = Clock::now();
    if (!engine::runDeals(
            dealer, settings,
            [&](std::uint64_t, const engine::DealCards& cards) {
              check += unsigned(cards[0]);
              return true;
            },
            error))
      return std::printf("  %s\n", error.c_str()), 1;
    const double seconds = secondsSince(start);
    std::string name;
    for (const std::string& argument : arguments) name += argument + " ";
    std::printf("  deal, 1 thread, %-40s %9.0f deals/s (share %.2g, set up %.3f s)\n",
                name.empty() ? "(none)" : name.c_str(), double(settings.count) / seconds,
                dealer.share(), prepare);
  }

  // Opening leads over 1,000 deals: on all cores, then every deal's figures
  // on one thread with one solver.
  notation::DealConstraints constraints;
  if (!dealerOf({"W=KQJ52.T93.K4.862", "hcp:S=15-17", "balanced:S", "hcp:N=8-10"}, constraints))
    return 1;
  const notation::Contract contract = notation::parseContract("3NT-S", false).contract;
  const engine::Dealer dealer(constraints);
  engine::RunSettings settings;
  settings.count = 1000;
  settings.seed = 1;
  settings.threads = cores;
  // The callback appends without a lock, which relies on runLeads never calling it from two
  // threads at once.
  std::vector<engine::DealCards> deals;
  double load[1] = {0};
  getloadavg(load, 1);
  const double cpuBefore = cpuSeconds();
  auto start = Clock::now();
  if (!engine::runLeads(
          dealer, contract, settings,
          [&](std::uint64_t, const engine::DealCards& cards, const engine::Figures&) {
            deals.push_back(cards);
            return true;
          },
          error))
    return std::printf("  %s\n", error.c_str()), 1;
  const double allCores = secondsSince(start);
  const double cpu = cpuSeconds() - cpuBefore;
  engine::Solver solver;
  start = Clock::now();
  // Strain and seat are written out and must match the contract above: against 3NT by South, West
  // leads.
  for (const engine::DealCards& cards : deals)
    solver.figures(cards.data(), engine::Strain::kNotrump, engine::Seat::kWest);
  const double oneThread = secondsSince(start);
  // With 2 s on 15 cores and 24 s on one thread, the ideal is 24 / 15 = 1.6 s and the ratio 1.25,
  // a quarter slower than perfect sharing.
  std::printf(
      "  lead 3NT-S, 1000 deals: %.2f s on %d threads; their figures on 1 thread %.2f s, / %d "
      "cores = %.2f s (lead / that: %.2f)\n",
      allCores, cores, oneThread, cores, oneThread / cores, allCores / (oneThread / cores));
  // What the threads got of the machine: on one shared with other work
  // (the load before the run), the cores are not all this run's.
  std::printf(
      "    the run used %.2f s of processor time, %.0f%% of %d cores for %.2f s; load "
      "average before it %.1f\n",
      cpu, 100 * cpu / (cores * allCores), cores, allCores, load[0]);

  // Memory: 10^6 deals streamed through, none kept.
  const double before = peakMiB();
  notation::DealConstraints any;
  const engine::Dealer plain(any);
  // Starts from fresh settings so that the seed of the lead run does not carry over.
  settings = engine::RunSettings();
  settings.count = 1000000;
  settings.threads = cores;
  std::uint64_t dealt = 0;
  start = Clock::now();
  if (!engine::runDeals(
          plain, settings,
          [&](std::uint64_t, const engine::DealCards&) {
            ++dealt;
            return true;
          },
          error))
    return std::printf("  %s\n", error.c_str()), 1;
  // Only growth beyond the earlier peak shows up as a difference between the two figures.
  std::printf(
      "  deal 10^6 deals on %d threads: %.2f s, peak memory %.1f MiB before, %.1f MiB "
      "after\n",
      cores, secondsSince(start), before, peakMiB());
  // Fails unless the callback saw exactly as many deals as were asked for.
  return dealt == settings.count ? 0 : 1;
}
