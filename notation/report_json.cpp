#include "notation/report_json.h"

#include <cstdio>

namespace notation {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      // Refusal messages may quote a raw request byte; keep the line valid JSON.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string figuresJson(const CardFigures& f, double milliseconds) {
  std::string out = "{\"ns\":" + std::to_string(f.ns) + ",\"ew\":" + std::to_string(f.ew) +
                    ",\"best\":" + (f.best >= 0 ? "\"" + cardName(f.best) + "\"" : "null") +
                    ",\"cards\":{";
  bool first = true;
  for (int i = 0; i < kCards; i++) {
    if (f.cardValue[i] < 0) continue;
    if (!first) out += ',';
    first = false;
    out += "\"" + cardName(i) + "\":" + std::to_string(f.cardValue[i]);
  }
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", milliseconds);
  return out + "},\"nodes\":" + std::to_string(f.nodes) + ",\"ms\":" + ms + "}";
}

std::string errorJson(const std::string& message) {
  return "{\"error\":" + jsonString(message) + "}";
}

}  // namespace notation
