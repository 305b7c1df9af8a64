/*
 * Scores single deals and sums the results over many. solveLeads and contractTricks give a deal's
 * tricks, declarerScore turns tricks into points, and the two summaries keep running sums, so they
 * do not grow with the deals added. Averages and errors are worked out from those sums when asked
 * for.
 */
#include "engine/simulation.h"

#include <algorithm>
#include <cmath>

namespace engine {

Figures solveLeads(Solver& solver, const DealCards& cards, const notation::Contract& contract) {
  return solver.figures(cards.data(), contract.strain, openingLeader(contract));
}

int declarerScore(const notation::Contract& contract, int tricks, Vulnerability vulnerability) {
  return contractScore(contract.level, contract.strain, tricks,
                       isVulnerable(vulnerability, contract.declarer.seat),
                       static_cast<Doubling>(contract.doubling));
}

LeadSummary::LeadSummary(const notation::Contract& contract, Vulnerability vulnerability)
    : contract_(contract), vulnerability_(vulnerability) {}

void LeadSummary::add(const Figures& leads) {
  ++deals_;
  const int needed = contract_.level + 6;
  for (int card = 0; card < 52; ++card) {
    const int defenders = leads.cardValue[card];
    // Skipped cards keep a zero count for this deal, which is how cards() tells them apart.
    if (defenders < 0) continue;
    ++count_[card];
    tricks_[card] += defenders;
    squares_[card] += double(defenders) * defenders;
    // At level 4 needed is 10: 4 defenders' tricks leave declarer 9, a set, while 3 leave 10.
    sets_[card] += 13 - defenders < needed;
    score_[card] -= declarerScore(contract_, 13 - defenders, vulnerability_);
  }
}

std::vector<LeadSummary::Card> LeadSummary::cards() const {
  std::vector<Card> cards;
  for (int card = 0; card < 52; ++card) {
    const double n = double(count_[card]);
    // Averages are comparable only over the same deals, so a card missing from one is dropped.
    if (count_[card] == 0 || count_[card] != deals_) continue;
    Card c;
    c.card = card;
    c.tricks = tricks_[card] / n;
    c.set = double(sets_[card]) / n;
    c.score = score_[card] / n;
    // Sample variance from the sums: tricks 4 and 6 give (52 - 2 * 25) / 1 = 2, so the error is
    // sqrt(2 / 2) = 1. Rounding can push a zero variance below zero, hence the check before the
    // root.
    const double variance = n > 1 ? (squares_[card] - n * c.tricks * c.tricks) / (n - 1) : 0;
    c.error = variance > 0 ? std::sqrt(variance / n) : 0;
    cards.push_back(c);
  }
  std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) {
    return a.tricks != b.tricks ? a.tricks > b.tricks : a.set > b.set;
  });
  return cards;
}

int contractTricks(const notation::Contract& contract, const TrickTable& table) {
  const int tricks = table.tricks(contract.declarer, contract.strain);
  return contract.side
             ? std::max(tricks, table.tricks(notation::partner(contract.declarer), contract.strain))
             : tricks;
}

// The counters are sized from the member, since the parameter is already moved from; contracts_
// must stay declared before them.
TableSummary::TableSummary(std::vector<notation::Contract> contracts, Vulnerability vulnerability)
    : contracts_(std::move(contracts)),
      vulnerability_(vulnerability),
      makes_(contracts_.size(), 0),
      scores_(contracts_.size(), 0) {}

void TableSummary::add(const TrickTable& table) {
  ++deals_;
  for (int declarer = 0; declarer < 4; ++declarer)
    for (int strain = 0; strain < 5; ++strain)
      ++counts_[declarer][strain]
               [table.tricks(notation::declarerAt(declarer), notation::strainAt(strain))];
  for (size_t i = 0; i < contracts_.size(); ++i) {
    const int tricks = contractTricks(contracts_[i], table);
    makes_[i] += tricks >= contracts_[i].level + 6;
    scores_[i] += declarerScore(contracts_[i], tricks, vulnerability_);
  }
}

// add() fills one bucket per declarer and strain for each table, so the buckets sum to deals_.
double TableSummary::averageTricks(Declarer declarer, Strain strain) const {
  if (deals_ == 0) return 0;
  double sum = 0;
  for (int tricks = 0; tricks <= 13; ++tricks)
    sum += double(tricks) * double(count(declarer, strain, tricks));
  return sum / double(deals_);
}

std::vector<TableSummary::ContractOdds> TableSummary::contracts() const {
  std::vector<ContractOdds> odds;
  for (size_t i = 0; i < contracts_.size(); ++i) {
    ContractOdds o;
    o.contract = contracts_[i];
    if (deals_ > 0) {
      o.make = double(makes_[i]) / double(deals_);
      o.score = scores_[i] / double(deals_);
    }
    odds.push_back(o);
  }
  return odds;
}

}  // namespace engine
