// Reading and writing PBN hand records, and the JSON of a solved board.
#include "notation/pbn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/table_json.h"

namespace {

using notation::Seat;
using V = notation::Vulnerability;

// One deal, hand by hand: every suit has its 13 ranks once.
const char* const kNorth = "AKQJ.T987.654.32";
const char* const kEast = "T987.AKQ.32.AKQJ";
const char* const kSouth = "654.J65.AKQJ.T98";
const char* const kWest = "32.432.T987.7654";

std::string dealFrom(int first) {
  const char* const hands[4] = {kNorth, kEast, kSouth, kWest};
  std::string deal = std::string(1, notation::seatLetter(notation::seatAt(first))) + ":";
  for (int i = 0; i < 4; ++i) deal += std::string(i ? " " : "") + hands[(first + i) % 4];
  return deal;
}

// A hand record as a scoring program writes one: header lines, comments of
// both kinds (one across lines, holding what looks like a tag), escaped
// quotes, an auction and a play section, and a second game.
const std::string kRecord =
    "% PBN 2.1\n"
    "% EXPORT\n"
    "\n"
    "[Event \"Club \\\"Monday\\\" pairs\"]\n"
    "[Site \"Back room\"]\n"
    "[Date \"2026.12.21\"]\n"
    "[Board \"1\"]\n"
    "[West \"Wendy\"]\n"
    "[North \"Nora\"]\n"
    "[East \"Ed\"]\n"
    "[South \"Sam\"]\n"
    "[Dealer \"E\"] ; East deals board 1 here\n"
    "[Vulnerable \"Love\"]\n"
    "[Deal \"E:T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.7654 AKQJ.T987.654.32\"]\n"
    "{ A comment over two lines,\n"
    "  with [Fake \"tag\"] inside it. }\n"
    "[Scoring \"MP\"]\n"
    "[Declarer \"S\"]\n"
    "[Contract \"3NT\"]\n"
    "[Result \"9\"]\n"
    "[Auction \"E\"]\n"
    "1C Pass 1D Pass\n"
    "1S Pass 3NT AP\n"
    "[Play \"W\"]\n"
    "D7 D2 DJ D4\n"
    "[Note \"1:a path C:\\\\cards\\\\\"]\n"
    "\n"
    "[Event \"#\"]\n"
    "[Board \"2\"]\n"
    "[Dealer \"S\"]\n"
    "[Vulnerable \"Both\"]\n"
    "[Deal \"S:654.J65.AKQJ.T98 32.432.T987.7654 AKQJ.T987.654.32 T987.AKQ.32.AKQJ\"]\n";

std::string writeAll(const std::vector<pbn::Board>& boards) {
  std::string out;
  for (size_t i = 0; i < boards.size(); ++i)
    out += (i ? "\n" : "") + pbn::write(boards[i], nullptr);
  return out;
}

TEST(Pbn, RecordReadsAndWritesBackAsItWas) {
  const std::vector<pbn::Board> boards = pbn::read(kRecord);
  ASSERT_EQ(boards.size(), 2u);
  const pbn::Board& first = boards[0];
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.number, "1");
  EXPECT_EQ(first.dealer, Seat::kEast);
  EXPECT_EQ(first.vulnerability, V::kNone);
  EXPECT_EQ(pbn::dealText(first.cards), dealFrom(0));
  EXPECT_EQ(first.before, "% PBN 2.1\n% EXPORT\n\n");
  std::vector<std::string> names;
  for (const pbn::Tag& tag : first.tags) names.push_back(tag.name);
  const std::vector<std::string> expected = {
      "Event",    "Site",     "Date",   "Board",      "West", "North",
      "East",     "South",    "Dealer", "Vulnerable", "Deal", "Scoring",
      "Declarer", "Contract", "Result", "Auction",    "Play", "Note"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(first.find("Event")->value, "Club \"Monday\" pairs");
  EXPECT_EQ(first.find("Note")->value, "1:a path C:\\cards\\");
  EXPECT_EQ(first.find("Auction")->after, "\n1C Pass 1D Pass\n1S Pass 3NT AP\n");
  EXPECT_EQ(boards[1].find("Event")->value, "#");
  EXPECT_EQ(boards[1].vulnerability, V::kAll);
  EXPECT_EQ(boards[1].dealer, Seat::kSouth);
  EXPECT_EQ(boards[1].cards, first.cards);

  EXPECT_EQ(writeAll(boards), kRecord);
  // A byte order mark stays, and the % lines after it are still escape lines.
  const std::string marked = "\xEF\xBB\xBF" + kRecord;
  const std::vector<pbn::Board> withMark = pbn::read(marked);
  ASSERT_EQ(withMark.size(), 2u);
  EXPECT_EQ(withMark[0].tags.size(), first.tags.size());
  EXPECT_EQ(writeAll(withMark), marked);
}

TEST(Pbn, ResultsAddedKeepEveryTag) {
  std::vector<pbn::Board> boards = pbn::read(kRecord);
  notation::DealResults results;
  for (int declarer = 0; declarer < 4; ++declarer)
    for (int strain = 0; strain < 5; ++strain)
      results.tricks[declarer][strain] = declarer * 3 + strain;
  results.parScore = -100;
  results.parContracts = {"4SX-NS"};
  // An earlier result in the board is replaced, not repeated.
  pbn::Tag earlier;
  earlier.name = "OptimumScore";
  earlier.value = "NS 1";
  earlier.after = "\n";
  boards[0].tags.push_back(earlier);
  const std::string written = pbn::write(boards[0], &results);

  const std::vector<pbn::Board> again = pbn::read(written);
  ASSERT_EQ(again.size(), 1u);
  ASSERT_EQ(again[0].tags.size(), boards[0].tags.size() + 2);
  for (size_t i = 0; i + 1 < boards[0].tags.size(); ++i) {
    EXPECT_EQ(again[0].tags[i].name, boards[0].tags[i].name);
    EXPECT_EQ(again[0].tags[i].value, boards[0].tags[i].value);
    EXPECT_EQ(again[0].tags[i].after, boards[0].tags[i].after);
  }
  // Per declarer N, E, S, W: NT, S, H, D, C; results.tricks[d][s] = 3d + s.
  EXPECT_EQ(again[0].find("DoubleDummyTricks")->value, "4012373456a6789d9abc");
  EXPECT_EQ(again[0].find("OptimumScore")->value, "NS -100");
  const pbn::Tag* optimum = again[0].find("OptimumResultTable");
  ASSERT_NE(optimum, nullptr);
  EXPECT_EQ(optimum->value, "Declarer;Denomination\\2R;Result\\2R");
  EXPECT_EQ(optimum->after.substr(0, 41), "\nN NT  4\nN  S  0\nN  H  1\nN  D  2\nN  C  3\n");
  EXPECT_NE(optimum->after.find("\nW NT 13\nW  S  9\nW  H 10\nW  D 11\nW  C 12\n"),
            std::string::npos);
}

TEST(Pbn, DealFromEverySeat) {
  const pbn::Board north = pbn::read("[Deal \"" + dealFrom(0) + "\"]\n")[0];
  ASSERT_EQ(north.error, "");
  EXPECT_EQ(north.cards[0], 1);   // spade ace, North
  EXPECT_EQ(north.cards[13], 2);  // heart ace, East
  EXPECT_EQ(north.cards[29], 3);  // diamond jack, South
  EXPECT_EQ(north.cards[51], 1);  // club two, North
  for (int first = 0; first < 4; ++first) {
    const std::vector<pbn::Board> boards = pbn::read("[Deal \"" + dealFrom(first) + "\"]\n");
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].error, "") << first;
    EXPECT_EQ(boards[0].cards, north.cards) << dealFrom(first);
    // Lower-case letters and a hand left to be the rest read the same.
    std::string lowered = dealFrom(first);
    for (char& c : lowered) c = char(std::tolower(c));
    std::string rest = dealFrom(first);
    rest.replace(rest.rfind(' ') + 1, std::string::npos, "-");
    for (const std::string& variant : {lowered, rest}) {
      const pbn::Board board = pbn::read("[Deal \"" + variant + "\"]\n")[0];
      EXPECT_EQ(board.error, "") << variant;
      EXPECT_EQ(board.cards, north.cards) << variant;
    }
  }
}

TEST(Pbn, TagValues) {
  struct Case {
    const char* tags;
    Seat dealer;
    V vulnerability;
  };
  const Case cases[] = {
      {"", Seat::kNorth, V::kNone},  // North deals, nobody vulnerable, without the tags
      {"[Dealer \"W\"][Vulnerable \"None\"]", Seat::kWest, V::kNone},
      {"[Dealer \"s\"][Vulnerable \"-\"]", Seat::kSouth, V::kNone},
      {"[Dealer \"E\"][Vulnerable \"Love\"]", Seat::kEast, V::kNone},
      {"[Vulnerable \"NS\"]", Seat::kNorth, V::kNorthSouth},
      {"[Vulnerable \"EW\"]", Seat::kNorth, V::kEastWest},
      {"[Vulnerable \"All\"]", Seat::kNorth, V::kAll},
      {"[Vulnerable \"Both\"]", Seat::kNorth, V::kAll},
      {"[Dealer \"?\"][Vulnerable \"\"]", Seat::kNorth, V::kNone},  // unknown: the defaults
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.tags) + "\n[Deal \"" + dealFrom(0) + "\"]\n";
    const std::vector<pbn::Board> boards = pbn::read(text);
    ASSERT_EQ(boards.size(), 1u) << c.tags;
    EXPECT_EQ(boards[0].error, "") << c.tags;
    EXPECT_EQ(boards[0].dealer, c.dealer) << c.tags;
    EXPECT_EQ(boards[0].vulnerability, c.vulnerability) << c.tags;
  }
}

TEST(Pbn, BadBoardsSayWhatIsWrongAndTheRestGoOn) {
  const std::string good = "[Deal \"" + dealFrom(0) + "\"]\n";
  struct Case {
    const char* what;
    std::string game;
    const char* error;
  };
  const Case cases[] = {
      {"51 cards",
       "[Deal \"N:AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.765\"]",
       "the deal has 51 cards (West holds 12)"},
      {"a card twice",
       "[Deal \"N:AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.765A\"]",
       "the card CA is dealt twice"},
      {"14 and 12 cards",
       "[Deal \"N:AKQJ.T987.654.432 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.765\"]",
       "the deal has 52 cards (North holds 14)"},
      {"three hands", "[Deal \"N:AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98\"]",
       "the Deal has 3 hands"},
      {"no seat", "[Deal \"AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.7654\"]",
       "the Deal does not start with a seat and ':'"},
      {"a bad rank",
       "[Deal \"N:AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.7651\"]",
       "West's hand has '1', not a rank"},
      {"three suits", "[Deal \"N:AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987\"]",
       "West's hand has 3 suits, not four"},
      {"two hands unknown", "[Deal \"N:AKQJ.T987.654.32 - 654.J65.AKQJ.T98 -\"]",
       "the Deal leaves more than one hand unknown"},
      {"bad dealer", "[Dealer \"X\"]\n" + good, "bad Dealer \"X\" (N, E, S or W)"},
      {"bad vulnerability", "[Vulnerable \"Sometimes\"]\n" + good,
       "bad Vulnerable \"Sometimes\" (None, NS, EW or All)"},
      {"no deal", "[Board \"9\"]", "no Deal tag"},
      {"malformed tag", "[Board \"9\"]\n[Dealer \"N]\n" + good, "line 4: a malformed tag"},
      {"nothing to repeat", "[Dealer \"#\"]\n" + good,
       "the Dealer tag says \"#\" but no game before has one"},
  };
  for (const Case& c : cases) {
    // Line 1 is the first game; the bad game starts on line 3, before a good one.
    const std::string text = good + "\n" + c.game + "\n\n" + good;
    const std::vector<pbn::Board> boards = pbn::read(text);
    ASSERT_EQ(boards.size(), 3u) << c.what;
    EXPECT_EQ(boards[0].error, "") << c.what;
    EXPECT_EQ(boards[1].error.substr(0, std::string(c.error).size()), c.error) << c.what;
    EXPECT_EQ(boards[1].game, 2) << c.what;
    EXPECT_EQ(boards[2].error, "") << c.what;
    EXPECT_EQ(boards[2].cards, boards[0].cards) << c.what;
  }
  // A comment left open swallows the rest of the file: the last board cannot be trusted.
  const std::vector<pbn::Board> open = pbn::read(good + "\n" + good + "{ no end\n\n" + good);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[1].error, "a { comment is not closed");
}

TEST(Pbn, GamesWithoutBlankLinesAndRepeatedValues) {
  // No blank line between games: a tag seen again starts the next game. A
  // "#" with nothing before it matters only in a tag that is read.
  const std::string text =
      "[Event \"#\"]\n[Board \"1\"]\n[Dealer \"E\"]\n[Vulnerable \"EW\"]\n[Deal \"" + dealFrom(2) +
      "\"]\n[Board \"2\"]\n[Dealer \"#\"]\n[Vulnerable \"#\"]\n" +
      "[Deal \"#\"]\r\n\r\n\r\n[Board \"3\"]\r\n[Deal \"" + dealFrom(3) + "\"]\r\n";
  const std::vector<pbn::Board> boards = pbn::read(text);
  ASSERT_EQ(boards.size(), 3u);
  for (const pbn::Board& board : boards) {
    EXPECT_EQ(board.error, "") << board.number;
    EXPECT_EQ(pbn::dealText(board.cards), dealFrom(0)) << board.number;
  }
  EXPECT_EQ(boards[1].number, "2");
  EXPECT_EQ(boards[1].dealer, Seat::kEast);
  EXPECT_EQ(boards[1].vulnerability, V::kEastWest);
  EXPECT_EQ(boards[2].number, "3");
  EXPECT_EQ(boards[2].dealer, Seat::kNorth);
  EXPECT_EQ(boards[2].vulnerability, V::kNone);
}

TEST(TableJson, BoardAndError) {
  notation::DealResults results;
  const int rows[4][5] = {{7, 10, 9, 8, 7}, {6, 3, 4, 5, 6}, {7, 10, 9, 8, 7}, {6, 3, 4, 5, 6}};
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < 5; ++s) results.tricks[d][s] = rows[d][s];
  results.parScore = 420;
  results.parContracts = {"4H-NS", "4S-N"};
  EXPECT_EQ(notation::boardJson("1", "N:...", Seat::kSouth, V::kEastWest, results, 80.06),
            "{\"board\":\"1\",\"deal\":\"N:...\",\"dealer\":\"S\",\"vul\":\"EW\",\"tricks\":{"
            "\"N\":{\"S\":7,\"H\":10,\"D\":9,\"C\":8,\"NT\":7},"
            "\"E\":{\"S\":6,\"H\":3,\"D\":4,\"C\":5,\"NT\":6},"
            "\"S\":{\"S\":7,\"H\":10,\"D\":9,\"C\":8,\"NT\":7},"
            "\"W\":{\"S\":6,\"H\":3,\"D\":4,\"C\":5,\"NT\":6}},"
            "\"par\":{\"score\":420,\"contracts\":[\"4H-NS\",\"4S-N\"]},\"ms\":80.1}");
  EXPECT_EQ(notation::parJson(0, {}), "{\"score\":0,\"contracts\":[]}");
  EXPECT_EQ(notation::boardErrorJson("a \"b\".pbn", 3, "", "no Deal tag\n"),
            "{\"file\":\"a \\\"b\\\".pbn\",\"game\":3,\"board\":\"\",\"error\":\"no Deal "
            "tag\\u000a\"}");
}

}  // namespace
