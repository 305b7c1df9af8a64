#include "engine/par.h"

#include <algorithm>
#include <limits>

namespace engine {
namespace {

constexpr int kSides = 2;       // 0 = North-South, 1 = East-West
constexpr int kContracts = 35;  // 1C .. 7NT in bidding order

// Strains in bidding order (clubs up to notrump) as TrickTable strain indices.
constexpr int kBiddingOrder[5] = {3, 2, 1, 0, 4};

int levelOf(int contract) { return contract / 5 + 1; }
int strainOf(int contract) { return kBiddingOrder[contract % 5]; }

// The better of two North-South scores for the side: North-South maximise
// their score, East-West minimise it.
int better(int side, int a, int b) { return side == 0 ? std::max(a, b) : std::min(a, b); }

}  // namespace

bool isVulnerable(Vulnerability vulnerability, Seat seat) {
  switch (vulnerability) {
    case Vulnerability::kNone:
      return false;
    case Vulnerability::kNorthSouth:
      return notation::index(seat) % 2 == 0;
    case Vulnerability::kEastWest:
      return notation::index(seat) % 2 == 1;
    case Vulnerability::kAll:
      return true;
  }
  return false;
}

int contractScore(int level, Strain strain, int tricks, bool vulnerable, Doubling doubling) {
  const int multiplier = doubling == Doubling::kRedoubled ? 4
                         : doubling == Doubling::kDoubled ? 2
                                                          : 1;
  const int needed = level + 6;
  if (tricks < needed) {
    const int down = needed - tricks;
    if (doubling == Doubling::kUndoubled) return -(vulnerable ? 100 : 50) * down;
    // Doubled: non-vulnerable 100, 200, 200, then 300 each; vulnerable 200, then 300 each.
    int penalty;
    if (vulnerable)
      penalty = 200 + 300 * (down - 1);
    else
      penalty = down <= 3 ? 100 + 200 * (down - 1) : 500 + 300 * (down - 3);
    return -penalty * multiplier / 2;
  }
  const bool minor = strain == Strain::kDiamonds || strain == Strain::kClubs;
  const int perTrick = minor ? 20 : 30;
  const int trickScore = (perTrick * level + (strain == Strain::kNotrump ? 10 : 0)) * multiplier;
  int score = trickScore;
  score += trickScore >= 100 ? (vulnerable ? 500 : 300) : 50;
  if (level == 6) score += vulnerable ? 750 : 500;
  if (level == 7) score += vulnerable ? 1500 : 1000;
  const int overtricks = tricks - needed;
  if (doubling == Doubling::kUndoubled) {
    score += overtricks * perTrick;
  } else {
    score += multiplier == 2 ? 50 : 100;  // for the insult
    score += overtricks * (vulnerable ? 100 : 50) * multiplier;
  }
  return score;
}

Par par(const TrickTable& table, Seat dealer, Vulnerability vulnerability) {
  // Plain indices inside: tricks[declarer][strain], sides 0 and 1.
  int tricks[notation::kSeats][notation::kStrains];
  for (int declarer = 0; declarer < notation::kSeats; ++declarer)
    for (int strain = 0; strain < notation::kStrains; ++strain)
      tricks[declarer][strain] =
          table.tricks(notation::declarerAt(declarer), notation::strainAt(strain));
  // result[side][contract]: North-South's score when the side declares the
  // contract with its better declarer, doubled when it goes down.
  int best[kSides][5];
  int result[kSides][kContracts];
  for (int side = 0; side < kSides; ++side) {
    for (int strain = 0; strain < 5; ++strain)
      best[side][strain] = std::max(tricks[side][strain], tricks[side + 2][strain]);
    const bool vulnerable = isVulnerable(vulnerability, notation::seatAt(side));
    for (int contract = 0; contract < kContracts; ++contract) {
      const int level = levelOf(contract), strain = strainOf(contract);
      const int taken = best[side][strain];
      const Doubling doubling = taken >= level + 6 ? Doubling::kUndoubled : Doubling::kDoubled;
      const int score =
          contractScore(level, notation::strainAt(strain), taken, vulnerable, doubling);
      result[side][contract] = side == 0 ? score : -score;
    }
  }

  // The auction as a game, solved backwards from 7NT. value[side][contract]:
  // the outcome once the side has bid the contract and the other side is to
  // call; that side passes or outbids, whichever is better for it (a side
  // bidding on over its own contract could have bid the higher one at once).
  // reach[side][contract]: the best the side can get by bidding this
  // contract or a higher one (above 7NT, nothing: the worst score for it).
  int value[kSides][kContracts];
  int reach[kSides][kContracts + 1];
  reach[0][kContracts] = std::numeric_limits<int>::min();
  reach[1][kContracts] = std::numeric_limits<int>::max();
  for (int contract = kContracts - 1; contract >= 0; --contract) {
    for (int side = 0; side < kSides; ++side) {
      const int other = 1 - side;
      value[side][contract] = better(other, result[side][contract], reach[other][contract + 1]);
    }
    for (int side = 0; side < kSides; ++side)
      reach[side][contract] = better(side, value[side][contract], reach[side][contract + 1]);
  }

  // The side whose highest makeable contract ranks higher wins the auction
  // (the dealer's side when both make the same one, as it bids first) and
  // opens with a contract it makes above everything the other side makes;
  // the game above decides how the other side sacrifices and how far the
  // winning side bids on.
  int highestMade[kSides] = {-1, -1};
  for (int side = 0; side < kSides; ++side) {
    for (int contract = 0; contract < kContracts; ++contract)
      if (best[side][strainOf(contract)] >= levelOf(contract) + 6) highestMade[side] = contract;
  }
  Par answer;
  if (highestMade[0] < 0 && highestMade[1] < 0) return answer;  // passed out
  const int winner = highestMade[0] == highestMade[1]  ? notation::index(dealer) % 2
                     : highestMade[0] > highestMade[1] ? 0
                                                       : 1;
  auto opens = [&](int contract) {
    const int other = highestMade[1 - winner];
    const bool makes = best[winner][strainOf(contract)] >= levelOf(contract) + 6;
    return makes && contract >= other;  // level with it: the one contract both make
  };
  answer.score = winner == 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  for (int contract = 0; contract < kContracts; ++contract)
    if (opens(contract)) answer.score = better(winner, answer.score, value[winner][contract]);

  // Where the auction ends when both sides bid perfectly: follow every bid
  // that keeps the par score, from the winner's opening on. A side bids over
  // a contract when it has one above it that scores better for it and the
  // auction still ends at par after it (or when passing would lose); it then
  // may bid any higher contract that keeps par. bid[side][contract]: the
  // side can be in the contract on the way; ended: the auction can end there.
  bool bid[kSides][kContracts] = {};
  bool ended[kSides][kContracts] = {};
  for (int contract = 0; contract < kContracts; ++contract)
    bid[winner][contract] = opens(contract) && value[winner][contract] == answer.score;
  // Bids only go up: a contract is settled once every lower one is.
  for (int contract = 0; contract < kContracts; ++contract) {
    for (int side = 0; side < kSides; ++side) {
      if (!bid[side][contract]) continue;
      const int other = 1 - side, here = result[side][contract];
      bool outbids = here != answer.score;
      for (int higher = contract + 1; higher < kContracts; ++higher) {
        if (value[other][higher] != answer.score) continue;
        bid[other][higher] = true;
        const int there = result[other][higher];
        if (there != here && better(other, there, here) == there) outbids = true;
      }
      ended[side][contract] = !outbids;
    }
  }

  for (int contract = 0; contract < kContracts; ++contract) {
    for (int side = 0; side < kSides; ++side) {
      if (!ended[side][contract]) continue;
      // Only the lowest level of each strain and side.
      bool lower = false;
      for (int below = contract - 5; below >= 0 && !lower; below -= 5) lower = ended[side][below];
      if (lower) continue;
      const int level = levelOf(contract), strain = strainOf(contract);
      std::string name = std::to_string(level) + notation::strainName(notation::strainAt(strain));
      if (best[side][strain] < level + 6) name += "X";
      name += "-";
      const bool first = tricks[side][strain] == best[side][strain];
      const bool second = tricks[side + 2][strain] == best[side][strain];
      if (first && second)
        name += notation::sideName(side);
      else
        name += notation::seatLetter(notation::seatAt(first ? side : side + 2));
      answer.contracts.push_back(name);
    }
  }
  return answer;
}

}  // namespace engine
