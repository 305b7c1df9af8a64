// What the simulations work out on each drawn deal, and their running
// summaries: plain code on one solver, no threads (the runs over many deals
// and threads are in engine/simulation_runs.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/dealer.h"
#include "engine/engine.h"
#include "engine/par.h"
#include "notation/contract_text.h"

namespace engine {

// The seat on lead against a contract: declarer's left-hand opponent.
inline Seat openingLeader(const notation::Contract& contract) {
  return notation::openingLeader(contract.declarer);
}

// Every opening lead's figures on one deal: cardValue[card] is the
// defenders' tricks when the leader leads that card (-1 for other cards).
Figures solveLeads(Solver& solver, const DealCards& cards, const notation::Contract& contract);

// The declaring side's score for the tricks it took.
int declarerScore(const notation::Contract& contract, int tricks, Vulnerability vulnerability);

// The leads over many deals: per card of the leader's hand, the defenders'
// tricks, how often the contract goes down, and the defenders' score.
class LeadSummary {
 public:
  LeadSummary(const notation::Contract& contract, Vulnerability vulnerability);
  void add(const Figures& leads);

  struct Card {
    int card = 0;       // card index
    double tricks = 0;  // the defenders' average tricks
    double set = 0;     // the share of deals on which the contract goes down
    double error = 0;   // the standard error of the average tricks
    double score = 0;   // the defenders' average score
  };
  // The cards led on every deal, best first: most tricks, then most sets.
  std::vector<Card> cards() const;
  std::uint64_t deals() const { return deals_; }

 private:
  notation::Contract contract_;
  Vulnerability vulnerability_;
  std::uint64_t deals_ = 0;
  std::array<std::uint64_t, 52> count_{}, sets_{};
  std::array<double, 52> tricks_{}, squares_{}, score_{};
};

// The tricks of the declarer (a side's better partner for a side's contract).
int contractTricks(const notation::Contract& contract, const TrickTable& table);

// The tables over many deals: every declarer's and strain's distribution
// of tricks, and for each contract asked about how often it makes and its
// average score.
class TableSummary {
 public:
  TableSummary(std::vector<notation::Contract> contracts, Vulnerability vulnerability);
  void add(const TrickTable& table);

  std::uint64_t deals() const { return deals_; }
  // Deals on which the declarer took that many tricks in the strain.
  std::uint64_t count(Declarer declarer, Strain strain, int tricks) const {
    return counts_[notation::index(declarer)][notation::index(strain)][tricks];
  }
  double averageTricks(Declarer declarer, Strain strain) const;

  struct ContractOdds {
    notation::Contract contract;
    double make = 0;   // the share of deals on which it makes
    double score = 0;  // the declaring side's average score
  };
  std::vector<ContractOdds> contracts() const;

 private:
  std::vector<notation::Contract> contracts_;
  Vulnerability vulnerability_;
  std::uint64_t deals_ = 0;
  std::uint64_t counts_[4][5][14] = {};
  std::vector<std::uint64_t> makes_;
  std::vector<double> scores_;
};

}  // namespace engine
