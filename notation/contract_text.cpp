#include "notation/contract_text.h"

#include <cctype>

namespace notation {
namespace {

int seatOf(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'N':
      return 0;
    case 'E':
      return 1;
    case 'S':
      return 2;
    case 'W':
      return 3;
  }
  return -1;
}

}  // namespace

bool parseContract(const std::string& text, bool allowSide, Contract& contract,
                   std::string& error) {
  std::string t;
  for (char c : text) t += char(std::toupper(static_cast<unsigned char>(c)));
  const std::string form = allowSide ? "3NT-S, 4HX-E or 6S-NS" : "3NT-S or 4HX-E";
  auto refuse = [&](const std::string& why) {
    error = "\"" + text + "\" is not a contract (" + why + "; write it as " + form + ")";
    return false;
  };
  if (t.empty() || t[0] < '1' || t[0] > '7') return refuse("no level 1 to 7");
  contract.level = t[0] - '0';
  size_t at = 1;
  if (t.compare(at, 2, "NT") == 0) {
    contract.strain = Strain::kNotrump;
    at += 2;
  } else if (t.compare(at, 1, "N") == 0) {
    contract.strain = Strain::kNotrump;
    at += 1;
  } else if (at < t.size() && std::string("SHDC").find(t[at]) != std::string::npos) {
    contract.strain = strainAt(int(std::string("SHDC").find(t[at])));
    ++at;
  } else {
    return refuse("no strain S, H, D, C or NT");
  }
  contract.doubling = 0;
  while (at < t.size() && t[at] == 'X' && contract.doubling < 2) ++contract.doubling, ++at;
  if (at >= t.size() || t[at] != '-') return refuse("no '-' before the declarer");
  ++at;
  const std::string who = t.substr(at);
  if (who.size() == 1 && seatOf(who[0]) >= 0) {
    contract.declarer = seatAt(seatOf(who[0]));
    contract.side = false;
    return true;
  }
  if (allowSide && (who == "NS" || who == "EW")) {
    contract.declarer = who == "NS" ? Seat::kNorth : Seat::kEast;
    contract.side = true;
    return true;
  }
  return refuse(allowSide ? "the declarer is a seat N, E, S, W or a side NS, EW"
                          : "the declarer is a seat N, E, S or W");
}

std::string contractText(const Contract& contract) {
  std::string text = std::to_string(contract.level) + strainName(contract.strain);
  text += std::string(size_t(contract.doubling), 'X') + "-";
  if (contract.side)
    text += index(contract.declarer) % 2 == 0 ? "NS" : "EW";
  else
    text += seatLetter(contract.declarer);
  return text;
}

bool parseVulnerability(const std::string& text, Vulnerability& vulnerability) {
  std::string t;
  for (char c : text) t += char(std::tolower(static_cast<unsigned char>(c)));
  if (t == "none" || t == "love" || t == "-") return vulnerability = Vulnerability::kNone, true;
  if (t == "ns") return vulnerability = Vulnerability::kNorthSouth, true;
  if (t == "ew") return vulnerability = Vulnerability::kEastWest, true;
  if (t == "all" || t == "both") return vulnerability = Vulnerability::kAll, true;
  return false;
}

}  // namespace notation
