// The PBN play section's reader: cards in columns from the Play tag's seat,
// what it skips, where it stops, and what it refuses.
#include "notation/pbn_play.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "notation/pbn.h"

namespace {

const char kDeal[] =
    "[Deal \"N:AKQ2.K43.J92.A87 .AQJ987.KT3.9432 JT987.T65.Q4.KQJ 6543.2.A8765.T65\"]\n";

// Card indices as the reader gives them: spades ace = 0 .. clubs two = 51.
int card(const char* name) {
  const std::string suits = "SHDC", ranks = "AKQJT98765432";
  return int(suits.find(name[0])) * 13 + int(ranks.find(name[1]));
}

TEST(PbnPlay, ReadsTricksByColumnAndRefusesWhatIsNotAPlay) {
  struct Case {
    const char* tags;                        // after the deal
    std::vector<std::array<int, 4>> tricks;  // by seat N, E, S, W
    const char* error;
  };
  const int none = -1;
  const Case cases[] = {
      {"[Declarer \"S\"]\n[Contract \"4S\"]\n[Play \"W\"]\nH2 HK HA H5\nD5 D2 D3 DQ\n*\n",
       {{card("HK"), card("HA"), card("H5"), card("H2")},
        {card("D2"), card("D3"), card("DQ"), card("D5")}},
       ""},
      // Notes, suffixes, NAGs and comments skipped; "-" and 10; stops at "*".
      {"[Declarer \"S\"]\n[Contract \"4SX\"]\n[Play \"W\"]\n"
       "h2 =1= HK! HA? H5 $3 ; a note\n{over\ntwo lines} D5 - - -\n*\nS3 S2 S7 S8\n",
       {{card("HK"), card("HA"), card("H5"), card("H2")}, {none, none, none, card("D5")}},
       ""},
      {"[Declarer \"N\"]\n[Contract \"3NT\"]\n[Play \"E\"]\nD10 - - -\n",
       {{none, card("DT"), none, none}},
       ""},
      {"[Declarer \"S\"]\n[Contract \"4S\"]\n[Play \"W\"]\nH2 HK HA H5 S2\n", {}, "more than four"},
      {"[Declarer \"S\"]\n[Contract \"4S\"]\n[Play \"W\"]\nH2 HX HA H5\n",
       {},
       "trick 1: \"HX\" is not a card"},
      {"[Contract \"4S\"]\n[Play \"W\"]\nH2 HK HA H5\n", {}, "no Contract or Declarer tag"},
      {"[Declarer \"S\"]\n[Contract \"Pass\"]\n[Play \"W\"]\n", {}, "\"Pass\" is not a contract"},
      {"[Declarer \"Q\"]\n[Contract \"4S\"]\n[Play \"W\"]\n", {}, "\"Q\" is not a seat"},
      {"[Declarer \"S\"]\n[Contract \"4S\"]\n[Play \"?\"]\n", {}, "the Play tag \"?\""},
  };
  for (const Case& c : cases) {
    const std::vector<pbn::Board> boards = pbn::read(std::string(kDeal) + c.tags);
    ASSERT_EQ(boards.size(), 1u);
    const std::optional<notation::PlayRecord> read = notation::readPlayRecord(boards[0]);
    ASSERT_TRUE(read) << c.tags;
    const notation::PlayRecord& record = *read;
    const std::string& error = record.error;
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.tags << ": " << error;
      continue;
    }
    EXPECT_EQ(error, "") << c.tags;
    EXPECT_EQ(record.tricks, c.tricks) << c.tags;
  }
  // A game without a Play tag has nothing to read.
  EXPECT_FALSE(notation::readPlayRecord(pbn::read(kDeal)[0]));
}

}  // namespace
