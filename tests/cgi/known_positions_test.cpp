// Every position of known-positions.tsv through the CGI: trick counts, the
// figure line, and the card shown must be one of the optimal cards.
#include "support/known_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cards.h"
#include "support/cgi_runner.h"
#include "support/report.h"

namespace {

using support::KnownPosition;

class KnownPositions : public testing::TestWithParam<KnownPosition> {};

TEST_P(KnownPositions, CgiReport) {
  const KnownPosition& p = GetParam();
  SCOPED_TRACE(p.body);
  ASSERT_EQ(p.body.size(), 56u) << "malformed data line " << p.line;
  ASSERT_EQ(p.optimal.compare(0, 4, "opt="), 0) << "malformed data line " << p.line;
  const CgiResult result = runCgi(p.body);
  EXPECT_EQ(result.exitStatus, 0);
  Report report;
  std::string why;
  ASSERT_TRUE(parseReport(result.output, report, why)) << why << "\n" << result.output;
  EXPECT_EQ(std::to_string(report.ns) + "/" + std::to_string(report.ew),
            std::to_string(p.ns) + "/" + std::to_string(p.ew))
      << report.line1;
  const std::string shown = support::cardName(report.card);
  EXPECT_NE(("," + p.optimal.substr(4)).find("," + shown + ","), std::string::npos)
      << "shown card " << shown << " is not one of " << p.optimal;
  EXPECT_EQ(report.rest, p.figures);
}

INSTANTIATE_TEST_SUITE_P(File, KnownPositions, testing::ValuesIn(support::loadKnownPositions()),
                         [](const testing::TestParamInfo<KnownPosition>& info) {
                           return "line" + std::to_string(info.param.line);
                         });

}  // namespace
