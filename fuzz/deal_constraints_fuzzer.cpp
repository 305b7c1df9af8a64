// libFuzzer target over the simulations' constraint reader: whatever the
// arguments (the input split at spaces and line ends), reading never fails
// hard, and constraints it accepts are consistent: no seat given more than
// 13 cards, every range within its bounds, and a deal is checked against
// them without fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dealer.h"
#include "notation/deal_constraints.h"

namespace {

void check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "deal_constraints_fuzzer: the check at line %d failed\n", line);
  std::abort();
}

void checkRange(const notation::Range& range, int most, int line) {
  check(range.low >= 0 && range.high <= most, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = char(data[i]);
    if (c == ' ' || c == '\n') {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  const notation::DealConstraints constraints = notation::parseConstraints(arguments);
  if (!constraints.error.empty()) return 0;
  int held[5] = {0, 0, 0, 0, 0};
  for (int value : constraints.given) {
    check(value >= 0 && value <= 4, __LINE__);
    ++held[value];
  }
  for (int seat = 1; seat <= 4; ++seat) check(held[seat] <= 13, __LINE__);
  for (const notation::SeatConstraints& seat : constraints.seats) {
    checkRange(seat.points, 37, __LINE__);
    for (const notation::Range& range : seat.length) checkRange(range, 13, __LINE__);
  }
  for (int side = 0; side < 2; ++side) {
    checkRange(constraints.sidePoints[side], 40, __LINE__);
    for (const notation::Range& range : constraints.sideLength[side])
      checkRange(range, 13, __LINE__);
  }
  // Every card to the seat it is given to, the rest round the table.
  engine::DealCards cards{};
  int next = 0;
  for (int index = 0; index < 52; ++index) cards[index] = constraints.given[index];
  for (int index = 0; index < 52; ++index) {
    if (cards[index] != 0) continue;
    while (held[next + 1] >= 13) next = (next + 1) % 4;
    cards[index] = next + 1;
    ++held[next + 1];
  }
  const bool meets = engine::meetsConstraints(constraints, cards);
  check(meets == engine::meetsConstraints(constraints, cards), __LINE__);
  return 0;
}
