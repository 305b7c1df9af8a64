// The played cards of a PBN game: its Contract and Declarer tags and its
// Play section (one trick a line, the cards in columns by seat starting
// with the Play tag's seat, "-" for a card not played, "*" ending the
// section; notes "=1=", suffixes "!" and "?", "$n" and comments are skipped).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "notation/contract_text.h"
#include "notation/pbn.h"
#include "notation/types.h"

namespace notation {

struct PlayRecord {
  Contract contract;           // from the Contract and Declarer tags
  Seat leader = Seat::kNorth;  // the Play tag: who leads to the first trick
  // Per trick as written, the card index each seat played (-1 for none).
  std::vector<std::array<int, 4>> tricks;
  // Empty when the tags and the section are read; otherwise what cannot be
  // ("trick 3: \"SX\" is not a card"), and the rest is not to be used.
  std::string error;
};

// The game's played cards; nothing when it has no Play tag (nothing to read).
std::optional<PlayRecord> readPlayRecord(const pbn::Board& board);

}  // namespace notation
