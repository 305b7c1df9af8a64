// The options shared by ddsolve's simulations (deal, lead, simulate):
// --count N, --seed S, --shard I/K, --threads N, and for those that score
// (lead, simulate) --contract C and --vul V; the arguments that are not
// options are constraints on the deals.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/simulation_runs.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"

// Reads the option at argv[i] when it is one of the shared ones (moving i
// past its value): 1 when read, 0 when it is not one of them, -1 with a
// message naming it when its value is bad.
int readRunOption(int argc, char** argv, int& i, engine::RunSettings& settings, std::string& error);

struct ScoringOptions {
  std::vector<notation::Contract> contracts;  // in the order given
  notation::Vulnerability vulnerability = notation::Vulnerability::kNone;
  bool vulnerabilityGiven = false;
};

// Likewise for --contract C (a side may declare where allowSide) and --vul V.
int readScoringOption(int argc, char** argv, int& i, bool allowSide, ScoringOptions& options,
                      std::string& error);

// Progress on standard error when it is a terminal: deals done of the
// shard's, deals a second and the time left, four times a second at most.
class Progress {
 public:
  explicit Progress(std::uint64_t total);
  void update(std::uint64_t done);
  void finish();

 private:
  std::uint64_t total_;
  bool shown_;
  std::chrono::steady_clock::time_point start_, last_;
};
