// The dealer and vulnerability of a board number as in a real event: the
// dealer turns N, E, S, W and the vulnerability follows the 16-board cycle.
#pragma once

#include <cstdint>

#include "notation/types.h"

namespace notation {

inline Seat boardDealer(std::uint64_t board) { return seatAt(int((board + 3) % 4)); }

inline Vulnerability boardVulnerability(std::uint64_t board) {
  // Boards 1..16: None NS EW All, NS EW All None, EW All None NS, All None NS EW.
  static const Vulnerability kCycle[16] = {
      Vulnerability::kNone,    Vulnerability::kNorthSouth, Vulnerability::kEastWest,
      Vulnerability::kAll,     Vulnerability::kNorthSouth, Vulnerability::kEastWest,
      Vulnerability::kAll,     Vulnerability::kNone,       Vulnerability::kEastWest,
      Vulnerability::kAll,     Vulnerability::kNone,       Vulnerability::kNorthSouth,
      Vulnerability::kAll,     Vulnerability::kNone,       Vulnerability::kNorthSouth,
      Vulnerability::kEastWest};
  return kCycle[(board + 15) % 16];
}

}  // namespace notation
