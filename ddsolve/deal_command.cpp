// ddsolve deal: deals drawn at random among those meeting the constraints,
// one PBN deal string a line or a PBN file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/help_option.h"
#include "ddsolve/output.h"
#include "ddsolve/run_options.h"
#include "engine/dealer.h"
#include "engine/simulation_runs.h"
#include "engine/thread_limit.h"
#include "notation/board_rotation.h"
#include "notation/deal_constraints.h"
#include "notation/pbn.h"

namespace {

const char kUsage[] =
    "usage: ddsolve deal [--count N] [--seed S] [--shard I/K] [--threads N] [--pbn] "
    "[CONSTRAINT ...]\n"
    "  constraints: N=AKQ2.K43.J92.A87 (a hand), N=AK... (some of its cards; '-' a void suit),\n"
    "  hcp:N=15-17, hcp:NS=25+, S:N=5+, H:E=0-1, S:NS=8+, shape:N=5332, balanced:N\n";

}  // namespace

// Checks everything on the command line before drawing, then writes each deal as runDeals hands it
// over instead of collecting them. Bad arguments or constraints return 2, a run that fails returns
// 1.
int runDealCommand(int argc, char** argv) {
  if (printHelpIfAsked(argc, argv, kUsage)) return 0;
  engine::RunSettings settings;
  // Defaults are set before the loop so that the options read there can replace them.
  settings.count = 10;
  settings.threads = engine::defaultThreads();
  bool writePbn = false;
  std::vector<std::string> arguments;
  std::string error;
  for (int i = 0; i < argc; ++i) {
    // Negative means a bad option with error filled in, positive an option that was taken, and 0
    // leaves the argument to the tests below.
    const int read = readRunOption(argc, argv, i, settings, error);
    if (read < 0) {
      std::fprintf(stderr, "ddsolve deal: %s\n%s", error.c_str(), kUsage);
      return 2;
    }
    if (read > 0) continue;
    if (std::strcmp(argv[i], "--pbn") == 0) {
      writePbn = true;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "ddsolve deal: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    } else {
      // An argument with a single leading dash also lands here and is left to parseConstraints to
      // judge.
      arguments.push_back(argv[i]);
    }
  }
  const notation::DealConstraints constraints = notation::parseConstraints(arguments);
  if (!constraints.error.empty()) {
    std::fprintf(stderr, "ddsolve deal: %s\n%s", constraints.error.c_str(), kUsage);
    return 2;
  }
  // Constraints that parse well can still be refused here, so the dealer has an error of its own
  // to test before any deal is drawn.
  const engine::Dealer dealer(constraints);
  if (!dealer.error().empty()) {
    std::fprintf(stderr, "ddsolve deal: %s\n", dealer.error().c_str());
    return 2;
  }
  // The total is this shard's share of the deals, since done below counts only what this run
  // writes.
  Progress progress(engine::shardDeals(settings));
  std::uint64_t done = 0;
  const bool dealt = engine::runDeals(
      dealer, settings,
      [&](std::uint64_t number, const engine::DealCards& cards) {
        const std::string deal = pbn::dealText(cards);
        if (writePbn) {
          // number counts from 0 and boards from 1, so number 4 becomes board 5; dealer and
          // vulnerability both follow from the board.
          const std::uint64_t board = number + 1;
          // A blank line separates PBN games. Testing done instead of number leaves it out before
          // the first game written, whatever that game's board number.
          writeOutput("deal",
                      std::string(done == 0 ? "" : "\n") + "[Board \"" + std::to_string(board) +
                          "\"]\n[Dealer \"" + notation::seatLetter(notation::boardDealer(board)) +
                          "\"]\n[Vulnerable \"" +
                          notation::vulnerabilityName(notation::boardVulnerability(board)) +
                          "\"]\n[Deal \"" + deal + "\"]\n",
                      false);
        } else {
          writeOutput("deal", deal + "\n", false);
        }
        progress.update(++done);
        return true;
      },
      error);
  progress.finish();
  if (!dealt) {
    std::fprintf(stderr, "ddsolve deal: %s\n", error.c_str());
    return 1;
  }
  finishOutput("deal");
  return 0;
}
