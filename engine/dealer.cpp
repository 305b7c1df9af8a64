#include "engine/dealer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/deal_random.h"

namespace engine {
namespace {

using notation::DealConstraints;
using notation::Range;
using notation::SeatConstraints;

constexpr int kHighCardPoints[13] = {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Owners 0..3 are the seats N, E, S, W; 4 and 5 the sides North-South, East-West.
const char* ownerName(int owner) {
  return owner < 4 ? notation::seatName(notation::seatAt(owner))
                   : notation::sideFullName(owner - 4);
}
// Attempts of the trial run that estimates how often the drawn deals qualify.
constexpr std::uint64_t kTrialAttempts = 1000000;
constexpr std::uint64_t kTrialAccepted = 200;
// Attempts one deal may take before the dealer gives up on it.
constexpr std::uint64_t kMostAttempts = 100000000;

struct Binomials {
  std::uint64_t value[53][53] = {};
  constexpr Binomials() {
    for (int n = 0; n <= 52; ++n) {
      value[n][0] = 1;
      for (int k = 1; k <= n; ++k) value[n][k] = value[n - 1][k - 1] + value[n - 1][k];
    }
  }
};
constexpr Binomials kBinomials;
std::uint64_t choose(int n, int k) { return k < 0 || k > n ? 0 : kBinomials.value[n][k]; }

bool isBalanced(const int length[4]) {
  int doubletons = 0;
  for (int suit = 0; suit < 4; ++suit) {
    if (length[suit] < 2 || length[suit] > 5) return false;
    doubletons += length[suit] == 2;
  }
  return doubletons <= 1;
}

bool meetsSeat(const SeatConstraints& seat, int points, const int length[4]) {
  if (!seat.points.contains(points)) return false;
  for (int suit = 0; suit < 4; ++suit)
    if (!seat.length[suit].contains(length[suit])) return false;
  return !seat.balanced || isBalanced(length);
}

// A hand's points and suit lengths per seat.
struct Counts {
  int points[4] = {0, 0, 0, 0};
  int length[4][4] = {};
  explicit Counts(const DealCards& cards) {
    for (int index = 0; index < 52; ++index) {
      const int seat = cards[index] - 1;
      points[seat] += kHighCardPoints[index % 13];
      ++length[seat][index / 13];
    }
  }
};

bool meetsSides(const DealConstraints& constraints, const Counts& counts) {
  for (int side = 0; side < 2; ++side) {
    if (!constraints.sidePoints[side].contains(counts.points[side] + counts.points[side + 2]))
      return false;
    for (int suit = 0; suit < 4; ++suit)
      if (!constraints.sideLength[side][suit].contains(counts.length[side][suit] +
                                                       counts.length[side + 2][suit]))
        return false;
  }
  return true;
}

// The holdings of one seat (owner 0..3) or one side's two hands together
// (owner 4 North-South, 5 East-West) that meet its own constraints, counted
// by suit lengths and points, and drawn exactly uniformly among them.
class HandSampler {
 public:
  HandSampler(const DealConstraints& constraints, int owner) {
    const bool side = owner >= 4;
    const int cardsHeld = side ? 26 : 13;
    const Range points = side ? constraints.sidePoints[owner - 4] : constraints.seats[owner].points;
    const std::array<Range, 4>& lengths =
        side ? constraints.sideLength[owner - 4] : constraints.seats[owner].length;
    const bool balanced = !side && constraints.seats[owner].balanced;
    auto owns = [&](int given) {
      return side ? given != 0 && (given - 1) % 2 == owner - 4 : given == owner + 1;
    };
    for (int suit = 0; suit < 4; ++suit) {
      Suit& s = suits_[suit];
      for (int rank = 0; rank < 13; ++rank) {
        const int given = constraints.given[suit * 13 + rank];
        if (owns(given)) {
          ++s.forcedCount;
          s.forcedPoints += kHighCardPoints[rank];
        } else if (given == 0) {
          (rank < 4 ? s.freeHonors : s.freeSpots).push_back(rank);
        }
      }
      // Ways to complete the suit to each length and point count: a subset
      // of the free honors and any free spot cards.
      const int honors = int(s.freeHonors.size());
      for (int subset = 0; subset < (1 << honors); ++subset) {
        int count = 0, points = s.forcedPoints;
        for (int h = 0; h < honors; ++h)
          if (subset >> h & 1) ++count, points += kHighCardPoints[s.freeHonors[h]];
        for (int spots = 0; spots <= int(s.freeSpots.size()); ++spots) {
          const int length = s.forcedCount + count + spots;
          if (lengths[suit].contains(length))
            s.ways[length][points] += choose(int(s.freeSpots.size()), spots);
        }
      }
    }
    // Every shape the holding may have, and the points within it.
    int length[4];
    for (length[0] = 0; length[0] <= 13; ++length[0])
      for (length[1] = 0; length[1] <= 13 && length[0] + length[1] <= cardsHeld; ++length[1])
        for (length[2] = 0; length[2] <= 13 && length[0] + length[1] + length[2] <= cardsHeld;
             ++length[2]) {
          length[3] = cardsHeld - length[0] - length[1] - length[2];
          if (length[3] > 13 || (balanced && !isBalanced(length))) continue;
          Polynomial suffix[5];
          suffixes(length, suffix);
          for (int p = points.low; p <= std::min(points.high, 40); ++p) {
            const int points = p;
            const std::uint64_t ways = suffix[0].value[points];
            if (ways == 0) continue;
            Entry entry;
            for (int suit = 0; suit < 4; ++suit) entry.length[suit] = length[suit];
            entry.points = points;
            entry.start = total_;
            total_ += ways;
            entries_.push_back(entry);
          }
        }
  }

  // The number of qualifying hands.
  std::uint64_t total() const { return total_; }

  // Puts holding number `pick` (0..total-1) into cards: the free cards it
  // takes get the value mark.
  void draw(std::uint64_t pick, DealCards& cards, int mark) const {
    const auto after = std::upper_bound(
        entries_.begin(), entries_.end(), pick,
        [](std::uint64_t value, const Entry& entry) { return value < entry.start; });
    const Entry& entry = *(after - 1);
    std::uint64_t offset = pick - entry.start;
    Polynomial suffix[5];
    suffixes(entry.length, suffix);
    // Mixed radix: the offset picks the first suit's holding and, within
    // it, the rest, so one uniform number picks a uniform hand.
    int points = entry.points;
    for (int suit = 0; suit < 4; ++suit) {
      const int length = entry.length[suit];
      for (int p = 0; p <= std::min(points, 10); ++p) {
        const std::uint64_t here = suits_[suit].ways[length][p];
        const std::uint64_t rest = suffix[suit + 1].value[points - p];
        if (here == 0 || rest == 0) continue;
        if (offset < here * rest) {
          drawSuit(suit, length, p, offset / rest, cards, mark);
          offset %= rest;
          points -= p;
          break;
        }
        offset -= here * rest;
      }
    }
  }

 private:
  struct Suit {
    int forcedCount = 0, forcedPoints = 0;
    std::vector<int> freeHonors, freeSpots;  // ranks 0 (ace) ..12 (two) of free cards
    std::uint64_t ways[14][11] = {};         // [length][points]
  };
  struct Polynomial {
    std::uint64_t value[41] = {};  // by points
  };
  struct Entry {
    int length[4];
    int points;
    std::uint64_t start;  // hands of the entries before
  };

  // suffix[s]: the ways the suits from s on hold the given lengths, by points.
  template <class Lengths>
  void suffixes(const Lengths& length, Polynomial suffix[5]) const {
    suffix[4].value[0] = 1;
    for (int suit = 3; suit >= 0; --suit) {
      const std::uint64_t* ways = suits_[suit].ways[length[suit]];
      for (int p = 0; p <= 10; ++p) {
        if (ways[p] == 0) continue;
        for (int q = 0; p + q <= 40; ++q)
          suffix[suit].value[p + q] += ways[p] * suffix[suit + 1].value[q];
      }
    }
  }

  // The holding number `pick` among the suit's holdings of that length and points.
  void drawSuit(int suit, int length, int points, std::uint64_t pick, DealCards& cards,
                int mark) const {
    const Suit& s = suits_[suit];
    const int honors = int(s.freeHonors.size());
    const int spotCount = int(s.freeSpots.size());
    for (int subset = 0; subset < (1 << honors); ++subset) {
      int count = 0, subsetPoints = s.forcedPoints;
      for (int h = 0; h < honors; ++h)
        if (subset >> h & 1) ++count, subsetPoints += kHighCardPoints[s.freeHonors[h]];
      const int spots = length - s.forcedCount - count;
      if (subsetPoints != points || spots < 0 || spots > spotCount) continue;
      const std::uint64_t ways = choose(spotCount, spots);
      if (pick >= ways) {
        pick -= ways;
        continue;
      }
      for (int h = 0; h < honors; ++h)
        if (subset >> h & 1) cards[suit * 13 + s.freeHonors[h]] = mark;
      // The pick-th set of `spots` spot cards, in the combinatorial number system.
      int left = spots;
      for (int i = 0; i < spotCount && left > 0; ++i) {
        const std::uint64_t with = choose(spotCount - 1 - i, left - 1);
        if (pick < with) {
          cards[suit * 13 + s.freeSpots[i]] = mark;
          --left;
        } else {
          pick -= with;
        }
      }
      return;
    }
  }

  Suit suits_[4];
  std::vector<Entry> entries_;
  std::uint64_t total_ = 0;
};

}  // namespace

struct Dealer::Plan {
  DealConstraints constraints;
  // The seat (0..3) or side (4, 5) whose cards are drawn among its
  // qualifying holdings; -1 none.
  int drawn = -1;
  std::unique_ptr<HandSampler> sampler;
  std::vector<int> checkedSeats;  // seats whose constraints may fail after the draw
  bool checkSides = false;
  std::vector<int> freeCards;  // cards not given to anyone
  std::array<int, 4> slots{};  // cards each seat gets from the free ones

  static constexpr int kSideMark = 9;

  // The seat's free cards drawn from the pool (a partial shuffle).
  void deal(DealRandom& random, int* pool, int& size, int seat, DealCards& cards) const {
    for (int n = 0; n < slots[seat]; ++n) {
      const int pick = size == 1 ? 0 : int(random.below(std::uint64_t(size)));
      cards[pool[pick]] = seat + 1;
      pool[pick] = pool[--size];
    }
  }

  // One attempt: a deal drawn as the plan says; true when it qualifies.
  bool attempt(DealRandom& random, DealCards& cards) const {
    for (int index = 0; index < 52; ++index) cards[index] = constraints.given[index];
    int pool[52];
    int size = 0;
    if (drawn >= 4) {
      // A side's cards, then split between the partners uniformly.
      sampler->draw(random.below(sampler->total()), cards, kSideMark);
      for (int index : freeCards)
        if (cards[index] == kSideMark) pool[size++] = index;
      deal(random, pool, size, drawn - 4, cards);
      for (int index = 0; index < size; ++index) cards[pool[index]] = drawn - 4 + 3;
      size = 0;
    } else if (drawn >= 0) {
      sampler->draw(random.below(sampler->total()), cards, drawn + 1);
    }
    for (int index : freeCards)
      if (cards[index] == 0) pool[size++] = index;
    // The rest uniformly to the other seats: a partial shuffle of the pool.
    for (int seat = 0; seat < 4; ++seat)
      if (seat != drawn && (drawn < 4 || seat % 2 != drawn - 4))
        deal(random, pool, size, seat, cards);
    if (checkedSeats.empty() && !checkSides) return true;
    const Counts counts(cards);
    for (int seat : checkedSeats)
      if (!meetsSeat(constraints.seats[seat], counts.points[seat], counts.length[seat]))
        return false;
    return !checkSides || meetsSides(constraints, counts);
  }
};

bool meetsConstraints(const DealConstraints& constraints, const DealCards& cards) {
  for (int index = 0; index < 52; ++index)
    if (constraints.given[index] != 0 && constraints.given[index] != cards[index]) return false;
  const Counts counts(cards);
  for (int seat = 0; seat < 4; ++seat)
    if (!meetsSeat(constraints.seats[seat], counts.points[seat], counts.length[seat])) return false;
  return meetsSides(constraints, counts);
}

Dealer::Dealer(const DealConstraints& constraints) : plan_(new Plan) {
  Plan& plan = *plan_;
  plan.constraints = constraints;
  std::array<int, 4> givenCount{};
  for (int index = 0; index < 52; ++index) {
    if (constraints.given[index] == 0)
      plan.freeCards.push_back(index);
    else
      ++givenCount[constraints.given[index] - 1];
  }
  for (int seat = 0; seat < 4; ++seat) {
    if (givenCount[seat] > 13) {
      error_ =
          std::string(notation::seatName(notation::seatAt(seat))) + " is given more than 13 cards";
      return;
    }
    plan.slots[seat] = 13 - givenCount[seat];
  }

  // Seats' ranges that cannot add up: no deal, whatever the cards.
  auto sum = [&](int seat, int partner, int suit, bool high) {
    const auto value = [&](int who) {
      const Range& range =
          suit < 0 ? constraints.seats[who].points : constraints.seats[who].length[suit];
      return high ? range.high : range.low;
    };
    return value(seat) + value(partner);
  };
  for (int suit = -1; suit < 4; ++suit) {
    const int whole = suit < 0 ? 40 : 13;
    bool apart = sum(0, 2, suit, false) + sum(1, 3, suit, false) > whole ||
                 sum(0, 2, suit, true) + sum(1, 3, suit, true) < whole;
    for (int side = 0; side < 2; ++side) {
      const Range& range =
          suit < 0 ? constraints.sidePoints[side] : constraints.sideLength[side][suit];
      apart = apart || range.high < sum(side, side + 2, suit, false) ||
              range.low > sum(side, side + 2, suit, true);
    }
    if (apart) {
      error_ =
          std::string("no deal meets the constraints: the ") +
          (suit < 0 ? "points" : std::string("lengths in ") + notation::upperSuitLetter(suit)) +
          " of the seats and sides cannot add up";
      return;
    }
  }

  // Each seat's and side's own constraints, counted exactly: the rarest is drawn.
  double rarest = 1;
  std::unique_ptr<HandSampler> samplers[6];
  bool constrained[6] = {};
  for (int owner = 0; owner < 6; ++owner) {
    samplers[owner].reset(new HandSampler(constraints, owner));
    const int slots = owner < 4 ? plan.slots[owner] : plan.slots[owner - 4] + plan.slots[owner - 2];
    const std::uint64_t all = choose(int(plan.freeCards.size()), slots);
    const std::uint64_t qualifying = samplers[owner]->total();
    if (qualifying == 0) {
      error_ = std::string("no deal meets the constraints: ") + ownerName(owner) +
               "'s alone cannot be met";
      return;
    }
    if (qualifying == all) continue;
    constrained[owner] = true;
    const double share = double(qualifying) / double(all);
    if (share < rarest) rarest = share, plan.drawn = owner;
  }
  if (rarest < kRarestShare) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the constraints are too rare: %s's alone are met by one deal in %.3g (the "
                  "dealer draws no rarer than one in %.0e)",
                  ownerName(plan.drawn), 1 / rarest, 1 / kRarestShare);
    error_ = text;
    return;
  }
  if (plan.drawn >= 0) plan.sampler = std::move(samplers[plan.drawn]);
  // What the draw does not settle is checked after it: every other seat
  // (a drawn side's partners too: their split is free) and the other side.
  for (int seat = 0; seat < 4; ++seat)
    if (constrained[seat] && seat != plan.drawn) plan.checkedSeats.push_back(seat);
  plan.checkSides = (constrained[4] && plan.drawn != 4) || (constrained[5] && plan.drawn != 5);
  share_ = rarest;
  if (plan.checkedSeats.empty() && !plan.checkSides) return;

  // Other seats and the sides are met by rejection: a trial run, the same
  // for every seed, tells whether that finds deals often enough.
  DealRandom random(0, ~std::uint64_t(0));
  DealCards cards;
  std::uint64_t attempts = 0, accepted = 0;
  while (attempts < kTrialAttempts && accepted < kTrialAccepted) {
    ++attempts;
    accepted += plan.attempt(random, cards);
  }
  share_ = rarest * double(accepted) / double(attempts);
  if (accepted == 0 || share_ < kRarestShare) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the constraints are impossible or too rare: %llu of %llu trial deals met "
                  "them, fewer than one deal in %.3g (the dealer draws no rarer than one in %.0e)",
                  (unsigned long long)accepted, (unsigned long long)attempts,
                  1 / (rarest * (double(accepted) + 1) / double(attempts)), 1 / kRarestShare);
    error_ = text;
  }
}

Dealer::~Dealer() = default;
Dealer::Dealer(Dealer&&) noexcept = default;
Dealer& Dealer::operator=(Dealer&&) noexcept = default;

bool Dealer::deal(std::uint64_t seed, std::uint64_t number, DealCards& cards) const {
  if (!error_.empty()) return false;
  DealRandom random(seed, number);
  for (std::uint64_t attempt = 0; attempt < kMostAttempts; ++attempt)
    if (plan_->attempt(random, cards)) return true;
  return false;
}

}  // namespace engine
