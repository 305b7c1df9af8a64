// ddsolve simulate: the 4x5 table of every deal drawn among those meeting
// the constraints, and a summary: each declarer's and strain's tricks, and
// how often the contracts asked about make and what they score.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/help_option.h"
#include "ddsolve/output.h"
#include "ddsolve/run_options.h"
#include "ddsolve/simulation_report.h"
#include "engine/dealer.h"
#include "engine/simulation.h"
#include "engine/simulation_runs.h"
#include "engine/thread_limit.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"
#include "notation/pbn.h"
#include "notation/table_json.h"

namespace {

const char kUsage[] =
    "usage: ddsolve simulate [--count N] [--seed S] [--shard I/K] [--threads N] [--vul V]\n"
    "                        [--contract 4H-N ...] [--deals] [CONSTRAINT ...]\n";

// As the status for bad usage this returns 2, so that a caller can refuse and return in one
// statement.
int refuse(const std::string& message) {
  std::fprintf(stderr, "ddsolve simulate: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Prints the averages with a row for each declarer and a column for each strain, then the
// contracts asked about. It uses printf without checks and relies on the caller's finishOutput to
// notice a failure.
void printTable(const engine::TableSummary& summary) {
  // The column headings are fixed text, so they hold only while strainAt counts in this order:
  // spades, hearts, diamonds, clubs, notrump.
  std::printf("\n%llu deals: average tricks\n        S      H      D      C     NT\n",
              (unsigned long long)summary.deals());
  for (int declarer = 0; declarer < notation::kSeats; ++declarer) {
    const notation::Declarer seat = notation::declarerAt(declarer);
    std::printf("  %c", notation::seatLetter(seat.seat));
    for (int strain = 0; strain < notation::kStrains; ++strain)
      std::printf(" %6.2f", summary.averageTricks(seat, notation::strainAt(strain)));
    std::printf("\n");
  }
  // Prints nothing when no contract was asked about. make is a fraction: 0.625 shows as 62.5%.
  for (const engine::TableSummary::ContractOdds& odds : summary.contracts())
    std::printf("  %-7s makes %5.1f%%, average score %7.1f\n",
                notation::contractText(odds.contract).c_str(), 100 * odds.make, odds.score);
}

}  // namespace

// Reads the arguments, builds the dealer, then adds each solved table to one summary, from which
// both the JSON and the terminal's table are made. Bad arguments or a dealer error give status 2,
// a failed run gives 1.
int runSimulateCommand(int argc, char** argv) {
  if (printHelpIfAsked(argc, argv, kUsage)) return 0;
  engine::RunSettings settings;
  // Set before the loop, so that --count and --threads overwrite these defaults.
  settings.count = 100;
  settings.threads = engine::defaultThreads();
  ScoringOptions scoring;
  bool writeDeals = false;
  std::vector<std::string> arguments;
  std::string error;
  for (int i = 0; i < argc; ++i) {
    int read = readRunOption(argc, argv, i, settings, error);
    // The true lets a side declare, as no single opening leader is needed here.
    if (read == 0) read = readScoringOption(argc, argv, i, true, scoring, error);
    if (read < 0) return refuse(error);
    if (read > 0) continue;
    const std::string argument = argv[i];
    // Has to be tested before the two-dash check below, which would refuse it as unknown.
    if (argument == "--deals") {
      writeDeals = true;
    } else if (argument.compare(0, 2, "--") == 0) {
      return refuse("unknown option " + argument);
    } else {
      arguments.push_back(argument);
    }
  }
  const notation::DealConstraints constraints = notation::parseConstraints(arguments);
  if (!constraints.error.empty()) return refuse(constraints.error);
  const engine::Dealer dealer(constraints);
  if (!dealer.error().empty()) {
    std::fprintf(stderr, "ddsolve simulate: %s\n", dealer.error().c_str());
    return 2;
  }
  const engine::Vulnerability vulnerability = scoring.vulnerability;
  // The summary is given the contracts before the first table, because it gathers their odds as
  // tables are added.
  engine::TableSummary summary(scoring.contracts, vulnerability);
  Progress progress(engine::shardDeals(settings));
  const bool solved = engine::runTables(
      dealer, settings,
      [&](std::uint64_t number, const engine::DealCards& cards, const engine::TrickTable& table) {
        // The table is counted before the progress update, so that summary.deals() includes this
        // deal.
        summary.add(table);
        if (writeDeals) {
          // The number is written one higher than the run's own: 0 becomes 1. The false leaves
          // these lines in stdio's buffer, which saves a flush for each deal; the summary's write
          // flushes what is left.
          writeOutput("simulate",
                      "{\"number\":" + std::to_string(number + 1) + ",\"deal\":\"" +
                          pbn::dealText(cards) +
                          "\",\"tricks\":" + notation::tricksJson(table.rows()) + "}\n",
                      false);
        }
        progress.update(summary.deals());
        return true;
      },
      error);
  progress.finish();
  // Deal lines already written stay written, but a failed run gets no summary line.
  if (!solved) {
    std::fprintf(stderr, "ddsolve simulate: %s\n", error.c_str());
    return 1;
  }
  writeOutput("simulate", tableSummaryJson(summary, vulnerability, settings.seed) + "\n");
  // Comes after the flushed summary line, and at a terminal only, so that piped output holds
  // nothing but JSON.
  if (isatty(STDOUT_FILENO)) printTable(summary);
  finishOutput("simulate");
  return 0;
}
