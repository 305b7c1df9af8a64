#include "notation/report_json.h"

#include <cstdio>

namespace notation {
namespace {

// The length of the UTF-8 sequence that starts text[i], or 0 when none does.
size_t utf8Length(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  const size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                        : c >= 0xe0 && c <= 0xef ? 3
                        : c >= 0xf0 && c <= 0xf4 ? 4
                                                 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; k++)
    if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  const unsigned char second = static_cast<unsigned char>(text[i + 1]);
  if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second >= 0xa0) ||
      (c == 0xf0 && second < 0x90) || (c == 0xf4 && second >= 0x90))
    return 0;
  return length;
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += text[i];
    } else if (c >= 0x80 && utf8Length(text, i) > 0) {
      // UTF-8 stays as it is.
      const size_t length = utf8Length(text, i);
      out.append(text, i, length);
      i += length - 1;
    } else if (c < 0x20 || c >= 0x7f) {
      // Control characters, and a byte that is not UTF-8 read as the Latin-1
      // letter it is in older hand-record files, keep the line valid JSON.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += text[i];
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
