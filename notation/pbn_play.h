// The played cards of a PBN game: its Contract and Declarer tags and its
// Play section (one trick a line, the cards in columns by seat starting
// with the Play tag's seat, "-" for a card not played, "*" ending the
// section; notes "=1=", suffixes "!" and "?", "$n" and comments are skipped).
#pragma once

#include <array>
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
};

// False when the game has no Play tag (nothing to read). Otherwise true,
// with error set when the tags or the section cannot be read ("trick 3:
// 'SX' is not a card").
bool readPlayRecord(const pbn::Board& board, PlayRecord& record, std::string& error);

}  // namespace notation
