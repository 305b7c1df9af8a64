// The dealer: deals drawn at random among those that meet a set of
// constraints, each qualifying deal exactly as likely as any other.
//
// Deal number j of a run is made from (seed, j) alone (engine/deal_random.h),
// so runs split into shards or over threads give the same deals. How: the
// seat or side whose own constraints are the rarest has its cards drawn
// exactly uniformly among the holdings that meet them (counted by suit
// lengths and points; one number picks among them), a side's then split
// between the partners uniformly; the other cards are dealt uniformly to
// the other seats, and the whole is drawn again while a constraint the draw
// does not settle fails. Every completion of the drawn holding is equally
// likely and their number does not depend on the holding, so the accepted
// deals are uniform over all deals meeting every constraint.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "notation/deal_constraints.h"

namespace engine {

// Card index -> 1..4: the hand of North, East, South, West.
using DealCards = std::array<int, 52>;

// True when the deal meets every constraint (given cards included).
bool meetsConstraints(const notation::DealConstraints& constraints, const DealCards& cards);

// Deals meeting the constraints of fewer than one in this many deals are refused.
constexpr double kRarestShare = 1e-8;

class Dealer {
 public:
  explicit Dealer(const notation::DealConstraints& constraints);
  ~Dealer();
  Dealer(Dealer&&) noexcept;
  Dealer& operator=(Dealer&&) noexcept;

  // Empty when deals can be drawn; otherwise why not (no deal meets the
  // constraints, or too few for the dealer to find them).
  const std::string& error() const { return error_; }

  // Deal number `number` of the run `seed`. False when no qualifying deal
  // turned up within the attempts allowed (only for constraints met by very
  // few of the deals the dealer draws).
  bool deal(std::uint64_t seed, std::uint64_t number, DealCards& cards) const;

  // The share of the deals with the given cards that meet the constraints:
  // exact when one seat's own constraints are all there is, an estimate otherwise.
  double share() const { return share_; }

  struct Plan;

 private:
  std::unique_ptr<Plan> plan_;
  std::string error_;
  double share_ = 0;
};

}  // namespace engine
