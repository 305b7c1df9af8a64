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
  Declarer declarer{Seat::kNorth};
  bool side = false;  // declared by the better of declarer and partner
};

struct ParsedContract {
  Contract contract;
  // Empty when the text is a contract; otherwise a message naming the text,
  // and the contract is not to be used.
  std::string error;
};

// The contract a text names, in any case; sides only where allowSide.
ParsedContract parseContract(const std::string& text, bool allowSide);

// "3NT-S", "4HX-NS".
std::string contractText(const Contract& contract);

// None (also Love, -), NS (N-S), EW (E-W), All (also Both), in any case: the
// forms of PBN's Vulnerable tag, read so wherever a vulnerability is given.
bool parseVulnerability(const std::string& text, Vulnerability& vulnerability);

}  // namespace notation
