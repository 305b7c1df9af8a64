/*
 * Turns a form-encoded body into a checked request, and a checked request into one JSON object.
 * Control passes from the form fields to the position they carry, and a fault at either stage ends
 * the reading with false and a message for the client. The answer is built from the cards, strain
 * and mover which that reading fills in, so it has to succeed first. The figures and the table are
 * then searched one after the other on the caller's solver, and their fields are joined in a
 * single pair of braces.
 */
#include "cgi/answer_request.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>

#include "notation/report_json.h"
#include "notation/request_check.h"
#include "notation/table_json.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A percent sign without two hex digits after it is kept as it stands, so decoding never fails:
// "%4E" gives 4 * 16 + 14 = 78, the letter N, while "%4" at the end stays "%4".
std::string formDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Reads the form fields into request; on a fault returns false with the message.
bool parseForm(const std::string& body, AnswerRequest& request, std::string& message) {
  bool havePosition = false;
  std::size_t start = 0;
  // With <= an empty body or a trailing '&' gives one more, empty field, which is skipped; start
  // then becomes size + 1 and ends the loop.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string field = body.substr(start, end - start);
    start = end + 1;
    if (field.empty() || field == "\n" || field == "\r\n") continue;
    const std::size_t eq = field.find('=');
    // The split comes before the decoding, so an encoded %26 or %3D stays part of its value.
    // Without '=' the whole field is the name and the value is empty. A repeated field overwrites
    // the earlier one.
    const std::string name = formDecode(field.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : formDecode(field.substr(eq + 1));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    if (name == "position") {
      request.position = value;
      havePosition = true;
    } else if (name == "figures" || name == "table") {
      if (value != "0" && value != "1") {
        message = "request error: " + name + " is 0 or 1";
        return false;
      }
      (name == "figures" ? request.figures : request.table) = value == "1";
    } else if (name == "dealer") {
      // Upper case only, as the page sends it.
      const std::optional<notation::Seat> dealer =
          value.size() == 1 && std::isupper(static_cast<unsigned char>(value[0]))
              ? notation::seatOfLetter(value[0])
              : std::nullopt;
      if (!dealer) {
        message = "request error: the dealer is N, E, S or W";
        return false;
      }
      request.dealer = *dealer;
    } else if (name == "vul") {
      bool found = false;
      // Relies on the four vulnerabilities having the values 0 to 3.
      for (int v = 0; v < 4; v++) {
        const auto vulnerability = static_cast<notation::Vulnerability>(v);
        if (value != notation::vulnerabilityName(vulnerability)) continue;
        request.vulnerability = vulnerability;
        found = true;
      }
      if (!found) {
        message = "request error: the vulnerability is None, NS, EW or All";
        return false;
      }
    } else {
      // The name comes from the client, so at most 20 bytes of it are repeated.
      message = "request error: unknown field \"" + name.substr(0, 20) +
                "\"; the fields are position, figures, table, dealer, vul";
      return false;
    }
  }
  if (!havePosition) {
    message = "request error: no position field";
    return false;
  }
  if (!request.figures && !request.table) {
    message = "request error: figures=0 without table=1 asks for nothing";
    return false;
  }
  return true;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

// On false the request may already hold some of the fields.
bool readAnswerRequest(const std::string& body, AnswerRequest& request, std::string& message) {
  if (!parseForm(body, request, message)) return false;
  const notation::RequestPosition position = notation::readRequest(
      request.position.data(), request.position.size(), notation::RequestRules::kExact);
  if (!position.error.empty()) {
    message = position.error;
    return false;
  }
  // Only the values 1 to 4 count as a card in a hand. One card with another value leaves 51, which
  // refuses the table but not the figures alone.
  int inHands = 0;
  for (int i = 0; i < 52; i++) {
    request.cards[i] = position.cards[i];
    if (request.cards[i] >= 1 && request.cards[i] <= 4) inHands++;
  }
  if (request.table && inHands != 52) {
    message =
        "request error: the table needs a full deal, 13 cards in each hand and none "
        "played";
    return false;
  }
  request.strain = position.strain;
  request.mover = position.mover;
  return true;
}

std::string tableFields(const AnswerRequest& request, const engine::TrickTable& table,
                        double milliseconds) {
  const engine::Par par = engine::par(table, request.dealer, request.vulnerability);
  // Alone, the table's fields are those of `ddsolve table`; beside the figures its time
  // has a name of its own.
  char ms[48];
  std::snprintf(ms, sizeof ms, ",\"%s\":%.1f", request.figures ? "tableMs" : "ms", milliseconds);
  return "\"tricks\":" + notation::tricksJson(table.rows()) +
         ",\"par\":" + notation::parJson(par.score, par.contracts) + ms;
}

std::string answerJson(const AnswerRequest& request, engine::Solver& solver) {
  std::string json = "{";
  if (request.figures) {
    const auto start = std::chrono::steady_clock::now();
    const engine::Figures figures = solver.figures(request.cards, request.strain, request.mover);
    // Empty rather than partial: a stop during the table below also drops figures already found.
    if (figures.stopped) return "";
    const std::string object = notation::figuresJson(
        {figures.ns, figures.ew, figures.best, figures.cardValue, figures.nodes},
        millisecondsSince(start));
    // Strips the object's own braces: of the 7 characters {"a":1} the middle 5 remain. This needs
    // figuresJson to end exactly at its closing brace.
    json += object.substr(1, object.size() - 2);
  }
  if (request.table) {
    const auto start = std::chrono::steady_clock::now();
    const engine::TrickTable table = solver.table(request.cards);
    if (table.stopped) return "";
    // More than the opening brace means that the figures' fields are there and need a comma.
    if (json.size() > 1) json += ",";
    json += tableFields(request, table, millisecondsSince(start));
  }
  return json + "}";
}
