/*
 * Reads and writes contracts as short texts, and reads the names of vulnerabilities. The contract
 * reader walks an upper-case copy from left to right, with one index moving past level, strain,
 * doubling and dash to the declarer. The first part that doesn't fit ends the walk with a message
 * that quotes the text as it was typed.
 */
#include "notation/contract_text.h"

#include <cctype>

namespace notation {

ParsedContract parseContract(const std::string& text, bool allowSide) {
  std::string t;
  for (char c : text) t += char(std::toupper(static_cast<unsigned char>(c)));
  const std::string form = allowSide ? "3NT-S, 4HX-E or 6S-NS" : "3NT-S or 4HX-E";
  ParsedContract parsed;
  Contract& contract = parsed.contract;
  auto refuse = [&](const std::string& why) {
    parsed.error = "\"" + text + "\" is not a contract (" + why + "; write it as " + form + ")";
    return parsed;
  };
  if (t.empty() || t[0] < '1' || t[0] > '7') return refuse("no level 1 to 7");
  contract.level = t[0] - '0';
  // Two letters are tried first: taking only the N of "3NT-S" would leave a T where the dash is
  // expected. In "4HX-E", "HX" names no strain, so one letter is taken.
  size_t at = 1;
  // "NT" before "N": both name notrump.
  const size_t strainLength = strainOfName(t.substr(at, 2)) ? 2 : 1;
  const std::optional<Strain> strain = strainOfName(t.substr(at, strainLength));
  if (!strain) return refuse("no strain S, H, D, C or NT");
  contract.strain = *strain;
  at += strainLength;
  // Counting stops at two, so a third X is left standing where the dash should be and the text is
  // refused.
  contract.doubling = 0;
  while (at < t.size() && t[at] == 'X' && contract.doubling < 2) ++contract.doubling, ++at;
  if (at >= t.size() || t[at] != '-') return refuse("no '-' before the declarer");
  ++at;
  const std::string who = t.substr(at);
  if (who.size() == 1 && seatOfLetter(who[0])) {
    contract.declarer = Declarer(*seatOfLetter(who[0]));
    contract.side = false;
    return parsed;
  }
  if (allowSide && (who == sideName(0) || who == sideName(1))) {
    // A side is stored as one of its partners, North or East, with the side flag set; contractText
    // turns that seat back into the side's name.
    contract.declarer = Declarer(who == sideName(0) ? Seat::kNorth : Seat::kEast);
    contract.side = true;
    return parsed;
  }
  return refuse(allowSide ? "the declarer is a seat N, E, S, W or a side NS, EW"
                          : "the declarer is a seat N, E, S or W");
}

std::string contractText(const Contract& contract) {
  std::string text = std::to_string(contract.level) + strainName(contract.strain);
  text += std::string(size_t(contract.doubling), 'X') + "-";
  if (contract.side)
    text += sideName(sideOf(contract.declarer));
  else
    text += seatLetter(contract.declarer.seat);
  return text;
}

bool parseVulnerability(const std::string& text, Vulnerability& vulnerability) {
  // The output is assigned only on a match, so an unknown text leaves the caller's value alone.
  std::string t;
  for (char c : text) t += char(std::tolower(static_cast<unsigned char>(c)));
  if (t == "none" || t == "love" || t == "-") return vulnerability = Vulnerability::kNone, true;
  if (t == "ns" || t == "n-s") return vulnerability = Vulnerability::kNorthSouth, true;
  if (t == "ew" || t == "e-w") return vulnerability = Vulnerability::kEastWest, true;
  if (t == "all" || t == "both") return vulnerability = Vulnerability::kAll, true;
  return false;
}

}  // namespace notation
