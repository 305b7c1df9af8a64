// Simulation runs: the deals of a run (or of one shard of it) drawn, solved
// on several threads with one solver per thread kept across deals, and
// handed to a callback one by one in deal order. Memory stays flat however
// many deals: only a window of finished deals waits for its turn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/dealer.h"
#include "engine/engine.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"

namespace engine {

struct RunSettings {
  std::uint64_t count = 1;  // deals of the whole run
  std::uint64_t seed = 1;
  // This shard is shardIndex of shardCount (1-based): the run's deals
  // shardIndex - 1, shardIndex - 1 + shardCount, ...
  std::uint64_t shardIndex = 1;
  std::uint64_t shardCount = 1;
  int threads = 1;
};

// The number of deals in the shard, and the run's number of its k-th deal.
std::uint64_t shardDeals(const RunSettings& settings);
inline std::uint64_t dealNumber(const RunSettings& settings, std::uint64_t k) {
  return settings.shardIndex - 1 + k * settings.shardCount;
}

// Each callback gets the deal's number in the whole run (from 0) and
// returns false to stop the run. Every run returns false with a message
// when the dealer gave up on a deal (the deals before it were handed over)
// or the dealer could not deal at all, true otherwise (also when stopped).
using DealCallback = std::function<bool(std::uint64_t number, const DealCards& cards)>;
using LeadCallback =
    std::function<bool(std::uint64_t number, const DealCards& cards, const Figures& leads)>;
using TableCallback =
    std::function<bool(std::uint64_t number, const DealCards& cards, const TrickTable& table)>;

bool runDeals(const Dealer& dealer, const RunSettings& settings, const DealCallback& onDeal,
              std::string& error);
// Every opening lead against the contract on each deal (engine::solveLeads).
bool runLeads(const Dealer& dealer, const notation::Contract& contract, const RunSettings& settings,
              const LeadCallback& onDeal, std::string& error);
// The 4x5 table of each deal.
bool runTables(const Dealer& dealer, const RunSettings& settings, const TableCallback& onDeal,
               std::string& error);

// The same from the constraints alone, the dealer made here (its refusal,
// impossible or too rare constraints, in error). For the leads, the
// leader's whole hand is given so that every deal has the same cards to lead.
bool runDeals(const notation::DealConstraints& constraints, const RunSettings& settings,
              const DealCallback& onDeal, std::string& error);
bool runLeads(const notation::DealConstraints& constraints, const notation::Contract& contract,
              const RunSettings& settings, const LeadCallback& onDeal, std::string& error);
bool runTables(const notation::DealConstraints& constraints, const RunSettings& settings,
               const TableCallback& onDeal, std::string& error);

}  // namespace engine
