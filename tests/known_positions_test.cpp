// Every position of known-positions.tsv through the CGI: trick counts, the
// figure line, and the card shown must be one of the optimal cards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cards.h"
#include "support/cgi_runner.h"
#include "support/report.h"

namespace {

// Turns a data file of positions into tests: the records are read when the suite is instantiated,
// and each becomes one test. The test sends the record's body to the CGI, parses the output into a
// Report, and compares trick counts, shown card and figure line with the record. The file's line
// number travels along for test names and messages.
struct KnownPosition {
  int line;
  std::string body;
  std::string tricks;   // "NS/EW"
  std::string figures;  // third report line
  std::string optimal;  // "opt=as,4d,"
};

std::vector<KnownPosition> loadPositions() {
  std::vector<KnownPosition> positions;
  std::ifstream in(TEST_DATA_DIR "/known-positions.tsv");
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    // Skipped lines still advance the count in the loop header, so a test's name points at the
    // real line of the data file.
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    std::string ns, ew;
    KnownPosition p{line, "", "", "", ""};
    // A line with too few tabs leaves the later strings empty; the test's own checks then report
    // the record.
    std::getline(fields, p.body, '\t');
    std::getline(fields, ns, '\t');
    std::getline(fields, ew, '\t');
    std::getline(fields, p.figures, '\t');
    std::getline(fields, p.optimal, '\t');
    p.tricks = ns + "/" + ew;
    positions.push_back(p);
  }
  return positions;
}

void PrintTo(const KnownPosition& p, std::ostream* out) {
  *out << "line " << p.line << ": " << p.body;
}

class KnownPositions : public testing::TestWithParam<KnownPosition> {};

TEST_P(KnownPositions, CgiReport) {
  const KnownPosition& p = GetParam();
  SCOPED_TRACE(p.body);
  ASSERT_EQ(p.body.size(), 56u) << "malformed data line " << p.line;
  // This must stop the test, because substr(4) below throws on a string shorter than four
  // characters.
  ASSERT_EQ(p.optimal.compare(0, 4, "opt="), 0) << "malformed data line " << p.line;
  const CgiResult result = runCgi(p.body);
  EXPECT_EQ(result.exitStatus, 0);
  Report report;
  std::string why;
  ASSERT_TRUE(parseReport(result.output, report, why)) << why << "\n" << result.output;
  EXPECT_EQ(std::to_string(report.ns) + "/" + std::to_string(report.ew), p.tricks) << report.line1;
  const std::string shown = support::cardName(report.card);
  // Commas on both sides make the search match whole names: "opt=as,4d," becomes ",as,4d,", in
  // which ",4d," is found.
  EXPECT_NE(("," + p.optimal.substr(4)).find("," + shown + ","), std::string::npos)
      << "shown card " << shown << " is not one of " << p.optimal;
  EXPECT_EQ(report.rest, p.figures);
}

INSTANTIATE_TEST_SUITE_P(File, KnownPositions, testing::ValuesIn(loadPositions()),
                         [](const testing::TestParamInfo<KnownPosition>& info) {
                           return "line" + std::to_string(info.param.line);
                         });

}  // namespace
