/*
 * Draws a shard's deals on several threads and hands them to a callback through runOrdered.
 * Workers number deals by k within the shard, and dealNumber turns k into the number in the whole
 * run, which both the dealer and the callback get. runDeals only deals, in blocks, while runLeads
 * and runTables share runSolved and differ in what they solve. The overloads taking constraints
 * build a dealer and forward to these.
 */
#include "engine/simulation_runs.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/ordered_run.h"
#include "engine/simulation.h"

namespace engine {
namespace {

// Dealing alone is fast: threads take deals in blocks.
constexpr std::uint64_t kDealBlock = 256;
// Deals solved ahead of the one to hand back next, per thread: one hard deal
// takes as long as dozens of others, and a shallow window left the other
// threads idle behind it (63% of the cores busy with 4 a thread). A solved
// deal is under a kilobyte, so memory stays flat in the run's length.
constexpr std::size_t kSolvedPerThread = 64;

// Numbers count from 0 in the code but from 1 in the message.
std::string gaveUp(std::uint64_t number) {
  return "the dealer found no deal meeting the constraints for deal " + std::to_string(number + 1) +
         " within its attempts";
}

// A run fills either leads or table, and the other keeps its defaults. When dealt is false nothing
// was solved.
struct Solved {
  bool dealt = false;
  DealCards cards{};
  Figures leads;
  TrickTable table;
};

// Deals solved one by one on the threads, each with its own solver.
template <class Solve, class Deliver>
bool runSolved(const Dealer& dealer, const RunSettings& settings, Solve solve, Deliver deliver,
               std::string& error) {
  error = dealer.error();
  if (!error.empty()) return false;
  const int threads = settings.threads < 1 ? 1 : settings.threads;
  // Tells a dealer that gave up from a callback that asked to stop: both end the run, but only the
  // first makes it fail.
  bool gave = false;
  runOrdered<Solved>(
      shardDeals(settings), threads, std::size_t(threads) * kSolvedPerThread,
      [&] {
        // The shared pointer keeps this lambda copyable, and its copies go on using one solver and
        // its table.
        return [&dealer, &settings, &solve, solver = std::make_shared<Solver>()](std::uint64_t k) {
          Solved solved;
          solved.dealt = dealer.deal(settings.seed, dealNumber(settings, k), solved.cards);
          if (solved.dealt) solve(*solver, solved);
          return solved;
        };
      },
      [&](std::uint64_t k, Solved solved) {
        if (!solved.dealt) {
          error = gaveUp(dealNumber(settings, k));
          gave = true;
          return false;
        }
        return deliver(dealNumber(settings, k), solved);
      });
  return !gave;
}

}  // namespace

std::uint64_t shardDeals(const RunSettings& settings) {
  // These cases must go first: a zero shardCount would divide by zero below, and a shardIndex
  // above count would wrap the unsigned subtraction.
  if (settings.shardCount == 0 || settings.shardIndex == 0 ||
      settings.shardIndex > settings.shardCount || settings.shardIndex - 1 >= settings.count)
    return 0;
  // With 10 deals in 3 shards, shard 1 gets 9 / 3 + 1 = 4 (0, 3, 6, 9) and shard 2 gets 8 / 3 + 1
  // = 3 (1, 4, 7).
  return (settings.count - settings.shardIndex) / settings.shardCount + 1;
}

bool runDeals(const Dealer& dealer, const RunSettings& settings, const DealCallback& onDeal,
              std::string& error) {
  error = dealer.error();
  if (!error.empty()) return false;
  struct Block {
    std::vector<DealCards> deals;
    bool dealt = true;
  };
  const std::uint64_t deals = shardDeals(settings);
  // Rounded up, so 600 deals make 3 blocks, the last with 88.
  const std::uint64_t blocks = (deals + kDealBlock - 1) / kDealBlock;
  const int threads = settings.threads < 1 ? 1 : settings.threads;
  bool gave = false;
  runOrdered<Block>(
      blocks, threads, std::size_t(threads) * 4,
      [&] {
        return [&](std::uint64_t b) {
          Block block;
          const std::uint64_t end = std::min(deals, (b + 1) * kDealBlock);
          for (std::uint64_t k = b * kDealBlock; k < end && block.dealt; ++k) {
            block.deals.emplace_back();
            block.dealt = dealer.deal(settings.seed, dealNumber(settings, k), block.deals.back());
            // The failed deal's slot is removed, so the block holds only good deals and its size
            // is the failed deal's offset.
            if (!block.dealt) block.deals.pop_back();
          }
          return block;
        };
      },
      [&](std::uint64_t b, Block block) {
        // The good deals of a block go out before its failure is reported, and a callback that
        // stops among them leaves the run a success.
        for (size_t i = 0; i < block.deals.size(); ++i)
          if (!onDeal(dealNumber(settings, b * kDealBlock + i), block.deals[i])) return false;
        if (block.dealt) return true;
        error = gaveUp(dealNumber(settings, b * kDealBlock + block.deals.size()));
        gave = true;
        return false;
      });
  return !gave;
}

bool runLeads(const Dealer& dealer, const notation::Contract& contract, const RunSettings& settings,
              const LeadCallback& onDeal, std::string& error) {
  return runSolved(
      dealer, settings,
      [&contract](Solver& solver, Solved& solved) {
        solved.leads = solveLeads(solver, solved.cards, contract);
      },
      [&onDeal](std::uint64_t number, const Solved& solved) {
        return onDeal(number, solved.cards, solved.leads);
      },
      error);
}

bool runTables(const Dealer& dealer, const RunSettings& settings, const TableCallback& onDeal,
               std::string& error) {
  return runSolved(
      dealer, settings,
      [](Solver& solver, Solved& solved) { solved.table = solver.table(solved.cards.data()); },
      [&onDeal](std::uint64_t number, const Solved& solved) {
        return onDeal(number, solved.cards, solved.table);
      },
      error);
}

bool runDeals(const notation::DealConstraints& constraints, const RunSettings& settings,
              const DealCallback& onDeal, std::string& error) {
  // The temporary dealer lives until the call returns, so the references the workers hold to it
  // last for the run.
  return runDeals(Dealer(constraints), settings, onDeal, error);
}

bool runLeads(const notation::DealConstraints& constraints, const notation::Contract& contract,
              const RunSettings& settings, const LeadCallback& onDeal, std::string& error) {
  return runLeads(Dealer(constraints), contract, settings, onDeal, error);
}

bool runTables(const notation::DealConstraints& constraints, const RunSettings& settings,
               const TableCallback& onDeal, std::string& error) {
  return runTables(Dealer(constraints), settings, onDeal, error);
}

}  // namespace engine
