// One table of request bodies fed to every program that reads one:
// solver.cgi, ddsolve figures and the JSON endpoint refuse the same bodies in
// the same words (solver.cgi keeping its own reading of the characters past
// the 56th and of revokes), and read the bodies they accept as the same
// position, with the same tricks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgi/answer.h"
#include "notation/report_json.h"
#include "notation/request_cases.h"
#include "support/cgi_runner.h"
#include "support/command_run.h"

namespace {

using request_cases::Refused;

// ddsolve figures' answer lines for input, written as it is (any bytes).
std::vector<std::string> figuresLines(const std::string& input) {
  const std::string path = support::fileWith(input);
  const std::vector<std::string> lines = support::runCommand("figures --threads 2", path).lines;
  std::remove(path.c_str());
  return lines;
}

// The endpoint's whole response to a figures request for the position.
std::string endpointAnswer(const std::string& position) {
  std::string body = "position=";
  char escaped[4];
  for (const char c : position) {
    std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(static_cast<unsigned char>(c)));
    body += escaped;
  }
  const std::string length = std::to_string(body.size());
  FILE* in = fmemopen(const_cast<char*>(body.data()), body.size(), "r");
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  serveAnswer(length.c_str(), in, out, nullptr, false);
  std::fclose(in);
  std::fclose(out);
  std::string response(text, size);
  std::free(text);
  return response;
}

bool hasLineEnd(const std::string& body) { return body.find_first_of("\r\n") != std::string::npos; }

TEST(Decoders, EveryReaderAgreesOnEveryBody) {
  const std::vector<request_cases::Case> cases = request_cases::cases();
  // To ddsolve and the endpoint a line end ends the position (their line and
  // form readers take it off), so bodies holding one are solver.cgi's alone.
  std::string input;
  for (const request_cases::Case& c : cases)
    if (!hasLineEnd(c.body)) input += c.body + "\n";
  const std::vector<std::string> lines = figuresLines(input);
  size_t line = 0;

  const std::string refusedHeader =
      "Status: 400 Bad Request\nContent-Type: application/json\nCache-Control: no-store\n\n";
  const std::string answerHeader = "Content-Type: application/json\nCache-Control: no-store\n\n";
  for (const request_cases::Case& c : cases) {
    SCOPED_TRACE(c.body);
    // solver.cgi, with a declared length that lets the body itself be judged.
    const CgiResult cgi =
        runCgi(std::to_string(std::max<size_t>(c.body.size(), 56)).c_str(), c.body);
    std::string cgiTricks;  // "1/0" from "as 1/0 (ns/ew) time=..."
    if (c.refused == Refused::kByAll) {
      EXPECT_EQ(cgi.output, kCgiHeader + std::string(c.message));
    } else {
      const size_t at = cgi.output.find(" (ns/ew)");
      ASSERT_NE(at, std::string::npos) << cgi.output;
      const size_t start = cgi.output.rfind(' ', at - 1) + 1;
      cgiTricks = cgi.output.substr(start, at - start);
    }
    if (hasLineEnd(c.body)) continue;

    ASSERT_LT(line, lines.size());
    const std::string figures = lines[line++];
    const std::string endpoint = endpointAnswer(c.body);
    if (c.refused != Refused::kByNone) {
      EXPECT_EQ(figures, notation::errorJson(c.message));
      EXPECT_EQ(endpoint, refusedHeader + notation::errorJson(c.message) + "\n");
      continue;
    }
    // Accepted: the same tricks as solver.cgi found, from both engine readers.
    const size_t slash = cgiTricks.find('/');
    ASSERT_NE(slash, std::string::npos) << cgi.output;
    const std::string tricks =
        "{\"ns\":" + cgiTricks.substr(0, slash) + ",\"ew\":" + cgiTricks.substr(slash + 1) + ",";
    EXPECT_EQ(figures.rfind(tricks, 0), 0u) << figures;
    EXPECT_EQ(endpoint.rfind(answerHeader + tricks, 0), 0u) << endpoint;
  }
  EXPECT_EQ(line, lines.size());
}

}  // namespace
