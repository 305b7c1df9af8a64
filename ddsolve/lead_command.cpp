// ddsolve lead: every opening lead of a given hand against a contract, over
// deals drawn at random among those meeting the constraints, each solved
// exactly; one JSON line per card, best first, and a summary line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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
#include "notation/report_json.h"

namespace {

const char kUsage[] =
    "usage: ddsolve lead --contract 3NT-S [--vul NS] [--count N] [--seed S] [--shard I/K] "
    "[--threads N] CONSTRAINT ...\n"
    "  the leader (declarer's left-hand opponent) needs a whole hand: W=AKQ2.K43.J92.A87\n";

// Returns the status for bad usage, so that a caller can write return refuse(...). Message and
// usage go to standard error, which keeps standard output free for the JSON lines.
int refuse(const std::string& message) {
  std::fprintf(stderr, "ddsolve lead: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

// Works in stages: options and constraints are read, the problem is checked, the deals are run
// into one summary, and the report is written from it. Status 2 means the request was refused
// before a deal was solved, 1 that the run failed.
int runLeadCommand(int argc, char** argv) {
  if (printHelpIfAsked(argc, argv, kUsage)) return 0;
  engine::RunSettings settings;
  settings.count = 1000;
  settings.threads = engine::defaultThreads();
  ScoringOptions scoring;
  std::vector<std::string> arguments;
  std::string error;
  // The readers take i by reference and move it onto an option's value, so that ++i then steps to
  // the next argument.
  for (int i = 0; i < argc; ++i) {
    int read = readRunOption(argc, argv, i, settings, error);
    // The false refuses a side as declarer: who leads depends on which one of the two hands
    // declares.
    if (read == 0) read = readScoringOption(argc, argv, i, false, scoring, error);
    if (read < 0) return refuse(error);
    if (read > 0) continue;
    const std::string argument = argv[i];
    // What neither reader knows and does not begin with two dashes is kept as a constraint, to be
    // judged by parseConstraints.
    if (argument.compare(0, 2, "--") == 0) return refuse("unknown option " + argument);
    arguments.push_back(argument);
  }
  // Must come before front(), which needs a contract to be there.
  if (scoring.contracts.empty()) return refuse("--contract is needed");
  if (scoring.contracts.size() > 1) return refuse("a lead problem has one contract");
  const notation::Contract contract = scoring.contracts.front();
  const engine::Vulnerability vulnerability = scoring.vulnerability;
  const bool haveVulnerability = scoring.vulnerabilityGiven;
  const notation::DealConstraints constraints = notation::parseConstraints(arguments);
  if (!constraints.error.empty()) return refuse(constraints.error);
  const std::string problem = leadProblemError(contract, constraints);
  if (!problem.empty()) return refuse(problem);
  const notation::Seat leader = engine::openingLeader(contract);
  const engine::Dealer dealer(constraints);
  // The arguments were well formed here, so the dealer's message goes out without the usage text.
  if (!dealer.error().empty()) {
    std::fprintf(stderr, "ddsolve lead: %s\n", dealer.error().c_str());
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  engine::LeadSummary summary(contract, vulnerability);
  // The total is what this shard has to deal, not the whole count.
  Progress progress(engine::shardDeals(settings));
  const bool solved = engine::runLeads(
      dealer, contract, settings,
      [&](std::uint64_t, const engine::DealCards&, const engine::Figures& leads) {
        summary.add(leads);
        progress.update(summary.deals());
        return true;
      },
      error);
  // Ends the progress line first, so that an error message starts on a line of its own.
  progress.finish();
  if (!solved) {
    std::fprintf(stderr, "ddsolve lead: %s\n", error.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // leadReport leaves off the last line break, so it is added here. writeOutput flushes by
  // default: the JSON is out before the table below.
  writeOutput("lead", leadReport(summary, contract, vulnerability, haveVulnerability, settings.seed,
                                 seconds) +
                          "\n");
  // The table is for a person at a terminal; a pipe or a file gets the JSON lines alone.
  if (isatty(STDOUT_FILENO)) {
    const std::vector<engine::LeadSummary::Card> cards = summary.cards();
    std::printf("\n%s led by %c, %llu deals: the defenders' tricks\n",
                notation::contractText(contract).c_str(), notation::seatLetter(leader),
                (unsigned long long)summary.deals());
    // The score heading hangs on the same flag as the score column in the loop, and the two must
    // stay in step.
    std::printf("  card  tricks     se   sets%s\n", haveVulnerability ? "   score" : "");
    for (const engine::LeadSummary::Card& card : cards) {
      // set is a fraction, printed as a percentage: 0.5 shows as 50.0%.
      std::printf("  %-4s  %6.2f  %5.3f  %4.1f%%", notation::cardName(card.card).c_str(),
                  card.tricks, card.error, 100 * card.set);
      if (haveVulnerability) std::printf("  %6.1f", card.score);
      std::printf("\n");
    }
  }
  // The printf calls above go unchecked; a failure among them is caught here.
  finishOutput("lead");
  return 0;
}
