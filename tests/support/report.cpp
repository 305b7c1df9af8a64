/*
 * Parses the CGI's text answer into a Report and stops with a reason at the first mismatch. The
 * header is stripped and the body split at its first two line breaks; then the first line and the
 * figure list after the second break are read, while the second line is not examined. Fields
 * filled before a failure stay set.
 */
#include "support/report.h"

#include <cstdio>
#include <sstream>

#include "support/cards.h"
#include "support/cgi_runner.h"

bool parseReport(const std::string& output, Report& report, std::string& why) {
  const std::string header = kCgiHeader;
  // The comma expression stores the reason and then returns false.
  if (output.compare(0, header.size(), header) != 0) return why = "no header", false;
  const std::string body = output.substr(header.size());
  const size_t first = body.find('\n');
  const size_t second = first == std::string::npos ? first : body.find('\n', first + 1);
  if (second == std::string::npos) return why = "short report", false;
  report.line1 = body.substr(0, first);
  report.rest = body.substr(second + 1);
  const std::string& line3 = report.rest;

  char name[3] = {0, 0, 0};
  // sscanf counts conversions only and cannot tell whether the text after the last one matched,
  // hence the separate find.
  if (std::sscanf(report.line1.c_str(), "%2c %d/%d (ns/ew) time=", name, &report.ns, &report.ew) !=
          3 ||
      report.line1.find(" (ns/ew) time=") == std::string::npos)
    return why = "line 1: " + report.line1, false;
  report.card = support::cardIndex(name);
  if (report.card < 0) return why = "line 1: " + report.line1, false;

  const std::string prefix = "est=[";
  size_t at = line3.find(prefix);
  if (std::sscanf(line3.c_str(), "tr=%d", &report.trump) != 1 || at == std::string::npos ||
      line3.empty() || line3.back() != ']')
    return why = "line 3: " + line3, false;
  at += prefix.size();
  report.figures.clear();
  // Every figure ends in a comma, so after the last one at points to the closing bracket and the
  // loop stops.
  while (at + 1 < line3.size()) {
    const size_t equals = line3.find('=', at), comma = line3.find(',', at);
    if (equals == std::string::npos || comma == std::string::npos || equals > comma)
      return why = "line 3: " + line3, false;
    const int card = support::cardIndex(line3.substr(at, equals - at));
    if (card < 0) return why = "line 3: " + line3, false;
    report.figures[card] = std::stoi(line3.substr(equals + 1, comma - equals - 1));
    at = comma + 1;
  }
  return true;
}
