// The vulnerability as --vul, the page and a PBN Vulnerable tag give it:
// one reader, so that every form one takes the others take.
#include "notation/contract_text.h"

#include <gtest/gtest.h>

#include "notation/pbn.h"

namespace {

using V = notation::Vulnerability;

TEST(Vulnerability, EveryPbnFormWhereverItIsGiven) {
  struct Case {
    const char* text;
    V vulnerability;
  };
  const Case cases[] = {
      {"None", V::kNone},     {"love", V::kNone},      {"-", V::kNone},
      {"NS", V::kNorthSouth}, {"n-s", V::kNorthSouth}, {"EW", V::kEastWest},
      {"E-W", V::kEastWest},  {"All", V::kAll},        {"BOTH", V::kAll},
  };
  for (const Case& c : cases) {
    V read = c.vulnerability == V::kAll ? V::kNone : V::kAll;
    EXPECT_TRUE(notation::parseVulnerability(c.text, read)) << c.text;
    EXPECT_EQ(read, c.vulnerability) << c.text;
    const std::vector<pbn::Board> boards = pbn::read(
        std::string("[Vulnerable \"") + c.text +
        "\"]\n[Deal \"N:AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.7654\"]\n");
    ASSERT_EQ(boards.size(), 1u) << c.text;
    EXPECT_EQ(boards[0].error, "") << c.text;
    EXPECT_EQ(boards[0].vulnerability, c.vulnerability) << c.text;
  }
  for (const char* text : {"", "N", "NE", "N-S-", "nobody", "All "}) {
    V read = V::kNone;
    EXPECT_FALSE(notation::parseVulnerability(text, read)) << text;
  }
}

}  // namespace
