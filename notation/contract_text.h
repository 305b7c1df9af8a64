// A contract as the command line writes it: level, strain, optional X or
// XX, '-', declarer: "3NT-S", "4HX-E", "6S-NS" (a side: whichever partner
// takes more tricks declares).
#pragma once

#include <string>

#include "notation/types.h"

namespace notation {

struct Contract {
  int level = 1;  // 1..7
  Strain strain = Strain::kNotrump;
  int doubling = 0;  // 0 undoubled, 1 doubled, 2 redoubled
  Seat declarer = Seat::kNorth;
  bool side = false;  // declared by the better of declarer and partner
};

// False with a message naming the text when it is not a contract; sides
// only where allowSide.
bool parseContract(const std::string& text, bool allowSide, Contract& contract, std::string& error);

// "3NT-S", "4HX-NS".
std::string contractText(const Contract& contract);

// None (also Love, -), NS, EW, All (also Both), in any case.
bool parseVulnerability(const std::string& text, Vulnerability& vulnerability);

}  // namespace notation
