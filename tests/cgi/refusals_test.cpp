// Every answer the CGI gives instead of a report, and the edges of the
// declared length, through the built executable as a web server runs it.
#include <gtest/gtest.h>

#include <string>

#include "support/cgi_runner.h"

namespace {

// Four one-card hands in notrump, North on lead: North's ace of spades takes the trick.
const std::string kEnding = "xx401000000000000200000000000030000000000000400000000000";

std::string withChar(std::string body, size_t offset, char c) {
  return body.replace(offset, 1, 1, c);
}

TEST(Refusals, AnswersAsCases) {
  struct Case {
    const char* contentLength;  // null: not set
    std::string body;
    const char* answer;  // the whole output after the header, or the start of a report
    bool solved;
  };
  const char* const kReport = "as 1/0 (ns/ew) time=";
  const Case cases[] = {
      // The declared length.
      {nullptr, kEnding, "pd == NULL", false},
      {"55", kEnding, "len[55] error", false},
      {"abc", kEnding, "len[0] error", false},
      {"", kEnding, "len[0] error", false},
      {"-7", kEnding, "len[-7] error", false},
      {"56", kEnding, kReport, true},
      {"56", kEnding + "9999\n", kReport, true},
      {"60", kEnding, kReport, true},
      {"64", kEnding + "\n", kReport, true},
      {"1000", kEnding + std::string(30, 'z'), kReport, true},
      {"99999999999999999999999", kEnding, kReport, true},

      // The body actually sent.
      {"56", kEnding.substr(0, 40), "request error: the request has 40 characters; it needs 56",
       false},
      {"100", "", "request error: the request has 0 characters; it needs 56", false},
      {"60", kEnding.substr(0, 20) + "\n" + kEnding.substr(20),
       "request error: line break after 20 characters; a request needs 56 on one line", false},

      // The position.
      {"56", withChar(kEnding, 2, '7'),
       "request error: strain 7; strains are 0 to 4 (spades, hearts, diamonds, clubs, notrump)",
       false},
      {"56", withChar(kEnding, 3, 'x'),
       "request error: the player to move is not a digit; players are 0 to 3 (North, East, "
       "South, West)",
       false},
      {"56", withChar(kEnding, 24, '9'),
       "request error: card 7h has value 9; card values are 0 to 8", false},
      {"56", "xx405000000000000600000000000070000000000000800000000000",
       "request error: the table holds a complete trick (4 cards); gather it before asking", false},
      {"56", "xx405555500000000000000000000000000000000000000000000000",
       "request error: the table holds 5 cards; at most 3 may lie on it", false},
      {"56", "xx225522334400000000000000000000000000000000000000000000",
       "request error: North has two cards on the table, as and ks", false},
      {"56", "xx225823410000000000000000000000000000000000000000000000",
       "request error: table card ks of West is out of turn; with South to move the 2 table "
       "cards must be North's and East's",
       false},
      {"56", "xx016234100000000000000000000000000000000000000000000000",
       "request error: table card as is East's, but East is to move", false},
      {"56", "xx400234000000000000000000000000000000000000000000000000",
       "request error: North is to move but holds no card", false},
      {"56", withChar(kEnding, 5, '1'),
       "request error: hands differ in size (table cards counted with their players): North 2, "
       "East 1, South 1, West 1",
       false},
      {"56", "xx40" + std::string(52, '0'), "request error: no card is in play", false},
  };
  for (const Case& c : cases) {
    const std::string label = std::string("CONTENT_LENGTH=") +
                              (c.contentLength ? c.contentLength : "(unset)") + " body=" + c.body;
    const CgiResult result = runCgi(c.contentLength, c.body);
    EXPECT_EQ(result.exitStatus, 0) << label;
    if (c.solved)
      EXPECT_EQ(result.output.rfind(kCgiHeader + std::string(c.answer), 0), 0u) << label << "\n"
                                                                                << result.output;
    else
      EXPECT_EQ(result.output, kCgiHeader + std::string(c.answer)) << label;
  }
}

}  // namespace
