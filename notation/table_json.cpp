#include "notation/table_json.h"

#include <cstdio>

#include "notation/pbn.h"
#include "notation/report_json.h"

namespace {

const char* const kSeats[4] = {"N", "E", "S", "W"};
const char* const kStrains[5] = {"S", "H", "D", "C", "NT"};

}  // namespace

std::string tricksJson(const engine::TrickTable& table) {
  std::string out = "{";
  for (int declarer = 0; declarer < 4; ++declarer) {
    if (declarer > 0) out += ',';
    out += std::string("\"") + kSeats[declarer] + "\":{";
    for (int strain = 0; strain < 5; ++strain) {
      if (strain > 0) out += ',';
      out += std::string("\"") + kStrains[strain] +
             "\":" + std::to_string(table.tricks[declarer][strain]);
    }
    out += '}';
  }
  return out + "}";
}

std::string parJson(const engine::Par& par) {
  std::string out = "{\"score\":" + std::to_string(par.score) + ",\"contracts\":[";
  for (size_t i = 0; i < par.contracts.size(); ++i) {
    if (i > 0) out += ',';
    out += jsonString(par.contracts[i]);
  }
  return out + "]}";
}

std::string boardJson(const std::string& board, const std::string& deal, int dealer,
                      engine::Vulnerability vulnerability, const engine::TrickTable& table,
                      const engine::Par& par, double milliseconds) {
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", milliseconds);
  return "{\"board\":" + jsonString(board) + ",\"deal\":" + jsonString(deal) + ",\"dealer\":\"" +
         kSeats[dealer] + "\",\"vul\":\"" + pbn::vulnerabilityName(vulnerability) +
         "\",\"tricks\":" + tricksJson(table) + ",\"par\":" + parJson(par) + ",\"ms\":" + ms + "}";
}

std::string boardErrorJson(const std::string& file, int game, const std::string& board,
                           const std::string& error) {
  return "{\"file\":" + jsonString(file) + ",\"game\":" + std::to_string(game) +
         ",\"board\":" + jsonString(board) + ",\"error\":" + jsonString(error) + "}";
}
