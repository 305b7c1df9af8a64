/*
 * Builds the JSON text for trick tables, par results, solved boards and failed boards by joining
 * strings. boardJson embeds the objects that tricksJson and parJson return, so changing either
 * shape changes the board line too. Free text goes through jsonString for quoting and escaping,
 * while numbers, seat letters, strain names and vulnerability names are written directly because
 * they hold nothing to escape.
 */
#include "notation/table_json.h"

#include <cstdio>

#include "notation/report_json.h"

namespace notation {

std::string tricksJson(const int (&tricks)[kSeats][kStrains]) {
  std::string out = "{";
  for (int declarer = 0; declarer < kSeats; ++declarer) {
    if (declarer > 0) out += ',';
    // The leading std::string makes each + a concatenation; a bare literal plus the seat's char
    // would be pointer arithmetic.
    out += std::string("\"") + seatLetter(seatAt(declarer)) + "\":{";
    for (int strain = 0; strain < kStrains; ++strain) {
      if (strain > 0) out += ',';
      out += std::string("\"") + strainName(strainAt(strain)) +
             "\":" + std::to_string(tricks[declarer][strain]);
    }
    out += '}';
  }
  return out + "}";
}

std::string parJson(int score, const std::vector<std::string>& contracts) {
  std::string out = "{\"score\":" + std::to_string(score) + ",\"contracts\":[";
  for (size_t i = 0; i < contracts.size(); ++i) {
    if (i > 0) out += ',';
    out += jsonString(contracts[i]);
  }
  return out + "]}";
}

std::string boardJson(const std::string& board, const std::string& deal, Seat dealer,
                      Vulnerability vulnerability, const DealResults& results,
                      double milliseconds) {
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", milliseconds);
  return "{\"board\":" + jsonString(board) + ",\"deal\":" + jsonString(deal) + ",\"dealer\":\"" +
         seatLetter(dealer) + "\",\"vul\":\"" + vulnerabilityName(vulnerability) +
         "\",\"tricks\":" + tricksJson(results.tricks) +
         ",\"par\":" + parJson(results.parScore, results.parContracts) + ",\"ms\":" + ms + "}";
}

std::string boardErrorJson(const std::string& file, int game, const std::string& board,
                           const std::string& error) {
  return "{\"file\":" + jsonString(file) + ",\"game\":" + std::to_string(game) +
         ",\"board\":" + jsonString(board) + ",\"error\":" + jsonString(error) + "}";
}

}  // namespace notation
