// The page's simulations in the browser: a lead problem (ddsolve lead) or a
// contract comparison (ddsolve simulate), the run shared out among workers as
// shards, each deal's result handed to the page as it is solved, and the
// report written by the commands' own code from every deal's result.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ddsolve/run_options.h"
#include "ddsolve/simulation_report.h"
#include "engine/dealer.h"
#include "engine/simulation.h"
#include "engine/simulation_runs.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"
#include "notation/pbn.h"
#include "notation/report_json.h"

// Hands one solved deal to the page: the worker posts it as the progress of
// the call running now.
EM_JS(void, reportSimulatedDeal, (const char* text), { engineProgress(UTF8ToString(text)); });

namespace {

struct Simulation {
  bool lead = true;  // a lead problem; otherwise every deal's table
  std::vector<notation::Contract> contracts;
  engine::Vulnerability vulnerability = engine::Vulnerability::kNone;
  bool vulnerabilityGiven = false;
  std::unique_ptr<engine::Dealer> dealer;
  engine::RunSettings settings;
  std::unique_ptr<engine::LeadSummary> leads;
  std::unique_ptr<engine::TableSummary> tables;
};

Simulation simulation;

const char* handOut(const std::string& text) {
  static std::string kept;
  kept = text;
  return kept.c_str();
}

std::vector<std::string> linesOf(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The fields a deal's result is written with, and read back from.
std::string dealText(std::uint64_t number, const engine::DealCards& cards, const int* values,
                     int count) {
  std::string text = std::to_string(number) + " " + pbn::dealText(cards);
  for (int i = 0; i < count; ++i) text += " " + std::to_string(values[i]);
  return text;
}

}  // namespace

extern "C" {

// Sets up a run as ddsolve lead (kind "lead": one contract) or ddsolve simulate
// (kind "simulate": any contracts, sides allowed) would from its arguments:
// contracts, constraints one a line, vulnerability ("" when not given), seed
// and count. {"deals":N} or the command's refusal.
EMSCRIPTEN_KEEPALIVE const char* engineSimulationSetup(const char* kind, const char* contracts,
                                                       const char* vulnerability,
                                                       const char* constraints, const char* seed,
                                                       const char* count) {
  Simulation next;
  next.lead = std::string(kind) == "lead";
  for (const std::string& text : linesOf(contracts)) {
    const notation::ParsedContract parsed = notation::parseContract(text, !next.lead);
    if (!parsed.error.empty()) return handOut(notation::errorJson("--contract " + parsed.error));
    const std::string name = notation::contractText(parsed.contract);
    for (const notation::Contract& given : next.contracts)
      if (notation::contractText(given) == name)
        return handOut(notation::errorJson("--contract " + name + " is given twice"));
    next.contracts.push_back(parsed.contract);
  }
  if (*vulnerability) {
    if (!notation::parseVulnerability(vulnerability, next.vulnerability))
      return handOut(notation::errorJson(std::string("--vul ") + vulnerability +
                                         ": the vulnerability is None, NS, EW or All"));
    next.vulnerabilityGiven = true;
  }
  // The seed and the count as the commands read them, in the order the
  // page's command gives them: their text as typed, 0 to 2^64-1 and 0 to 10^12.
  for (const auto& [name, value] : {std::pair{"--seed", seed}, std::pair{"--count", count}}) {
    std::string option = name, text = value, error;
    char* argv[] = {option.data(), text.data()};
    int at = 0;
    if (readRunOption(2, argv, at, next.settings, error) < 0)
      return handOut(notation::errorJson(error));
  }
  if (next.lead && next.contracts.empty())
    return handOut(notation::errorJson("--contract is needed"));
  if (next.lead && next.contracts.size() != 1)
    return handOut(notation::errorJson("a lead problem has one contract"));
  const notation::DealConstraints dealConstraints =
      notation::parseConstraints(linesOf(constraints));
  if (!dealConstraints.error.empty()) return handOut(notation::errorJson(dealConstraints.error));
  if (next.lead) {
    const std::string error = leadProblemError(next.contracts[0], dealConstraints);
    if (!error.empty()) return handOut(notation::errorJson(error));
  }
  next.dealer = std::make_unique<engine::Dealer>(dealConstraints);
  if (!next.dealer->error().empty()) return handOut(notation::errorJson(next.dealer->error()));
  if (next.lead)
    next.leads = std::make_unique<engine::LeadSummary>(next.contracts[0], next.vulnerability);
  else
    next.tables = std::make_unique<engine::TableSummary>(next.contracts, next.vulnerability);
  simulation = std::move(next);
  return handOut("{\"deals\":" + std::to_string(simulation.settings.count) + "}");
}

// Solves shard `shard` of `shards` (1-based) of the run set up, one thread, as
// the commands' runs do; each deal goes to the page as it is solved: its number
// (from 0), its PBN deal, then the leads' 52 figures (-1 for cards not led) or
// the table's 20 tricks. {"deals":N} or the run's error.
EMSCRIPTEN_KEEPALIVE const char* engineSimulationRun(int shard, int shards) {
  engine::RunSettings settings = simulation.settings;
  settings.shardIndex = std::uint64_t(shard);
  settings.shardCount = std::uint64_t(shards);
  settings.threads = 1;
  std::uint64_t solved = 0;
  std::string error;
  bool done;
  if (simulation.lead) {
    done = engine::runLeads(
        *simulation.dealer, simulation.contracts[0], settings,
        [&](std::uint64_t number, const engine::DealCards& cards, const engine::Figures& leads) {
          reportSimulatedDeal(dealText(number, cards, leads.cardValue.data(), 52).c_str());
          ++solved;
          return true;
        },
        error);
  } else {
    done = engine::runTables(
        *simulation.dealer, settings,
        [&](std::uint64_t number, const engine::DealCards& cards, const engine::TrickTable& table) {
          reportSimulatedDeal(dealText(number, cards, &table.rows()[0][0], 20).c_str());
          ++solved;
          return true;
        },
        error);
  }
  if (!done) return handOut(notation::errorJson(error));
  return handOut("{\"deals\":" + std::to_string(solved) + "}");
}

// Adds solved deals (lines as engineSimulationRun hands them out) to the
// run's summary.
EMSCRIPTEN_KEEPALIVE const char* engineSimulationAdd(const char* deals) {
  for (const std::string& line : linesOf(deals)) {
    std::istringstream in(line);
    std::string number, north, east, south, west;
    in >> number >> north >> east >> south >> west;
    if (simulation.lead) {
      engine::Figures leads;
      for (int& value : leads.cardValue) in >> value;
      simulation.leads->add(leads);
    } else {
      engine::TrickTable table;
      for (int declarer = 0; declarer < notation::kSeats; ++declarer)
        for (int strain = 0; strain < notation::kStrains; ++strain)
          in >> table.tricks(notation::declarerAt(declarer), notation::strainAt(strain));
      simulation.tables->add(table);
    }
  }
  return handOut("{}");
}

// The report of the deals added so far, in the words of ddsolve lead (the
// lines of the leads, then the summary line) or ddsolve simulate.
EMSCRIPTEN_KEEPALIVE const char* engineSimulationReport(double seconds) {
  if (simulation.lead)
    return handOut(leadReport(*simulation.leads, simulation.contracts[0], simulation.vulnerability,
                              simulation.vulnerabilityGiven, simulation.settings.seed, seconds));
  return handOut(
      tableSummaryJson(*simulation.tables, simulation.vulnerability, simulation.settings.seed));
}

}  // extern "C"
