// Reading and writing PBN hand records, and the JSON of a solved board.
#include "notation/pbn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notation/report_json.h"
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
  for (const pbn::Board& board : boards) out += pbn::write(board, nullptr);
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
  // Per declarer N, S, E, W: NT, S, H, D, C; results.tricks[d][s] = 3d + s.
  EXPECT_EQ(again[0].find("DoubleDummyTricks")->value, "40123a678973456d9abc");
  EXPECT_EQ(again[0].find("OptimumScore")->value, "NS -100");
  const pbn::Tag* optimum = again[0].find("OptimumResultTable");
  ASSERT_NE(optimum, nullptr);
  EXPECT_EQ(optimum->value, "Declarer;Denomination\\2R;Result\\2R");
  // Its rows in the same order of declarers.
  EXPECT_EQ(optimum->after,
            "\nN NT  4\nN  S  0\nN  H  1\nN  D  2\nN  C  3\n"
            "S NT 10\nS  S  6\nS  H  7\nS  D  8\nS  C  9\n"
            "E NT  7\nE  S  3\nE  H  4\nE  D  5\nE  C  6\n"
            "W NT 13\nW  S  9\nW  H 10\nW  D 11\nW  C 12\n");
  const pbn::RecordedTricks recorded = pbn::recordedTricks(again[0]);
  EXPECT_EQ(recorded.error, "");
  for (int d = 0; d < 4; ++d)
    for (int st = 0; st < 5; ++st) EXPECT_EQ(recorded.tricks[d][st], results.tricks[d][st]);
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
      {"an empty deal", "[Board \"9\"]\n[Deal \"\"]", "the Deal tag is empty"},
      {"an unknown deal", "[Deal \"?\"]", "the Deal tag says \"?\": the deal is not known"},
      {"only a malformed tag", "[Board \"9\"", "line 3: a malformed tag"},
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

TEST(Pbn, TagValuesAsRealFilesWriteThem) {
  // Forms seen in hand records of clubs and events: values padded with
  // spaces, N-S and E-W, and "#" repeating the game before.
  struct Case {
    const char* tags;
    const char* number;
    Seat dealer;
    V vulnerability;
    const char* error;  // null: read
  };
  const Case cases[] = {
      {"[Board \" 12 \"][Dealer \"E \"][Vulnerable \"None \"]", "12", Seat::kEast, V::kNone,
       nullptr},
      {"[Vulnerable \"N-S \"]", "", Seat::kNorth, V::kNorthSouth, nullptr},
      {"[Vulnerable \"E-W \"]", "", Seat::kNorth, V::kEastWest, nullptr},
      {"[Vulnerable \"e-w\"]", "", Seat::kNorth, V::kEastWest, nullptr},
      {"[Vulnerable \"\tBoth\"]", "", Seat::kNorth, V::kAll, nullptr},
      {"[Vulnerable \" - \"]", "", Seat::kNorth, V::kNone, nullptr},
      {"[Vulnerable \"Love\"]", "", Seat::kNorth, V::kNone, nullptr},
      {"[Dealer \" W\"][Vulnerable \" NS\"]", "", Seat::kWest, V::kNorthSouth, nullptr},
      // The game before has board 7, dealer S, vulnerable EW.
      {"[Board \"#\"][Dealer \"# \"][Vulnerable \" #\"]", "7", Seat::kSouth, V::kEastWest, nullptr},
      {"[Vulnerable \"N+S\"]", "", Seat::kNorth, V::kNone, "bad Vulnerable \"N+S\""},
      {"[Vulnerable \"NSEW\"]", "", Seat::kNorth, V::kNone, "bad Vulnerable \"NSEW\""},
      {"[Dealer \"NE\"]", "", Seat::kNorth, V::kNone, "bad Dealer \"NE\""},
  };
  const std::string before =
      "[Board \"7\"]\n[Dealer \"S\"]\n[Vulnerable \"EW\"]\n[Deal \"" + dealFrom(1) + "\"]\n\n";
  for (const Case& c : cases) {
    const std::vector<pbn::Board> boards =
        pbn::read(before + c.tags + "\n[Deal \" " + dealFrom(2) + " \"]\n");
    ASSERT_EQ(boards.size(), 2u) << c.tags;
    const pbn::Board& board = boards[1];
    if (c.error) {
      EXPECT_EQ(board.error.substr(0, std::string(c.error).size()), c.error) << c.tags;
      continue;
    }
    EXPECT_EQ(board.error, "") << c.tags;
    EXPECT_EQ(board.number, c.number) << c.tags;
    EXPECT_EQ(board.dealer, c.dealer) << c.tags;
    EXPECT_EQ(board.vulnerability, c.vulnerability) << c.tags;
    EXPECT_EQ(board.cards, boards[0].cards) << c.tags;
  }
}

TEST(Pbn, RepeatedTagsBelongToOneGame) {
  // Two notes (PBN allows any number) and a play section, with and without
  // blank lines between the games.
  const std::string game = "[Board \"1\"]\n[Deal \"" + dealFrom(0) +
                           "\"]\n[Note \"1:a lead\"]\n[Note \"2:a switch\"]\n[Play \"E\"]\nSA S2 "
                           "S3 S4\n*\n";
  for (const char* between : {"\n", ""}) {
    const std::vector<pbn::Board> boards = pbn::read(game + between + game);
    ASSERT_EQ(boards.size(), 2u) << std::string(between).size();
    for (const pbn::Board& board : boards) {
      EXPECT_EQ(board.error, "");
      ASSERT_EQ(board.tags.size(), 5u);
      EXPECT_EQ(board.tags[3].value, "2:a switch");
      EXPECT_EQ(board.tags[4].after, "\nSA S2 S3 S4\n*\n");
    }
    // The results go after the play section, so that the game stays one.
    notation::DealResults results;
    const std::string written = pbn::write(boards[0], &results);
    EXPECT_EQ(written.substr(0, game.size()), game);
    EXPECT_EQ(pbn::read(written).size(), 1u);
  }
  // Many tags in one game, repeated or each of its own name, are still one game.
  std::string many = "[Deal \"" + dealFrom(0) + "\"]\n";
  for (int i = 0; i < 100000; ++i)
    many += (i % 2 ? "[Note \"" : "[Tag" + std::to_string(i) + " \"") + std::to_string(i) + "\"]\n";
  const std::vector<pbn::Board> one = pbn::read(many);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].tags.size(), 100001u);
  EXPECT_EQ(one[0].tags.back().value, "99999");
}

TEST(Pbn, FilesComeBackByteForByte) {
  const std::string deal = "[Deal \"" + dealFrom(0) + "\"]";
  // Latin-1 (0xC4: an A umlaut) and UTF-8 text, as files from older and newer programs hold it.
  const std::string latin1 = "[Event \"\xC4rger Cup\"]\n{ caf\xE9 }\n";
  const std::string utf8 = "[Event \"\xC3\x84rger Cup\"]\n";
  const std::string texts[] = {
      latin1 + deal + "\n\n" + utf8 + deal + "\n",
      // CRLF line ends, blank lines of spaces, the file's end without a line end.
      "% PBN 2.1\r\n\r\n" + deal + "\r\n[Board \"1\"]\r\n  \r\n\r\n" + deal + "  ",
      // A bad board last, spaces and blank lines after it.
      deal + "\n\n[Deal \"N:AKQ\"]   \n\n\n  ",
      // Games with no blank line between them, and one on a line with the next.
      deal + "\n[Board \"2\"]" + deal + " [Board \"3\"] " + deal + "\n",
      // Only tags that cannot be read.
      "[Board \"1\"\n",
  };
  for (const std::string& text : texts) EXPECT_EQ(writeAll(pbn::read(text)), text) << text;
}

TEST(Pbn, ResultsAddedAtTheEdgesOfAGame) {
  const std::string deal = "[Deal \"" + dealFrom(0) + "\"]";
  notation::DealResults results;
  results.tricks[0][4] = 9;
  struct Case {
    const char* what;
    std::string text;
    std::string start;  // what the written game starts with
  };
  const Case cases[] = {
      // Comments after old results stay; the old values go.
      {"comments", deal + "\n[DoubleDummyTricks \"0123\"] {from another program}\n; a note\n",
       deal + "\n{from another program}\n; a note\n[DoubleDummyTricks \"9"},
      {"old table rows", deal + "\n[OptimumResultTable \"x\"]\nN NT 8\n{kept}\nS NT 8\n",
       deal + "\n{kept}\n[DoubleDummyTricks \"9"},
      // A brace in a '%' line or in an old row's string opens no comment; the
      // '%' line goes with the old rows.
      {"braces that are no comments",
       deal + "\n[OptimumResultTable \"x\"]\nN NT \"{8\"\n% a line {\n[Note \"x\"]\n",
       deal + "\n[DoubleDummyTricks \"9"},
      // The game's own line ends, for the tags added too.
      {"CRLF", deal + "\r\n[Board \"1\"]\r\n\r\n",
       deal + "\r\n[Board \"1\"]\r\n[DoubleDummyTricks"},
      // Spaces at the end of the file go, so that the added tags start a line.
      {"no line end", deal + "   ", deal + "\n[DoubleDummyTricks"},
  };
  for (const Case& c : cases) {
    const std::vector<pbn::Board> boards = pbn::read(c.text);
    ASSERT_EQ(boards.size(), 1u) << c.what;
    const std::string written = pbn::write(boards[0], &results);
    EXPECT_EQ(written.substr(0, c.start.size()), c.start) << c.what << "\n" << written;
    const std::vector<pbn::Board> back = pbn::read(written);
    ASSERT_EQ(back.size(), 1u) << c.what;
    EXPECT_EQ(back[0].error, "") << c.what;
    const bool crlf = c.text.find("\r\n") != std::string::npos;
    for (size_t i = 0; i < written.size(); ++i) {
      if (written[i] != '\n') continue;
      EXPECT_EQ(i > 0 && written[i - 1] == '\r', crlf) << c.what << i;
    }
  }
}

TEST(Pbn, ReadInPiecesAsAWhole) {
  const std::string text = "\xEF\xBB\xBF" + kRecord + "\n\n[Board \"3\"]\r\n[Deal \"#\"]\r\n";
  const std::vector<pbn::Board> whole = pbn::read(text);
  ASSERT_EQ(whole.size(), 3u);
  for (size_t piece = 1; piece <= 7; ++piece) {
    pbn::Reader reader;
    std::vector<pbn::Board> boards;
    for (size_t at = 0; at < text.size(); at += piece) {
      reader.add(text.data() + at, std::min(piece, text.size() - at));
      for (pbn::Board board; reader.next(board);) boards.push_back(std::move(board));
    }
    reader.finish();
    for (pbn::Board board; reader.next(board);) boards.push_back(std::move(board));
    ASSERT_EQ(boards.size(), whole.size()) << piece;
    EXPECT_EQ(writeAll(boards), text) << piece;
    for (size_t i = 0; i < boards.size(); ++i) {
      EXPECT_EQ(boards[i].error, whole[i].error) << piece;
      EXPECT_EQ(boards[i].cards, whole[i].cards) << piece;
      EXPECT_EQ(boards[i].game, int(i) + 1) << piece;
    }
  }
}

// A line longer than any PBN line (a binary file, a file without line ends)
// is refused naming it, as it comes or as a whole, and the games after it
// are read; a line just within the bound is read.
TEST(Pbn, OverlongLinesAreRefused) {
  const std::size_t most = pbn::Reader::kLongestLine;
  const std::string deal = "[Deal \"" + dealFrom(0) + "\"]\n";
  struct Case {
    std::string text;
    const char* error;  // of the first game
  };
  const Case cases[] = {
      {"[Board \"1\"]\n" + std::string(most, 'x') + "\n" + deal + "\n" + deal,
       "line 2: longer than 1 MiB, not a PBN line"},
      {"[Board \"1\"]\n{" + std::string(most + 100, 'x') + "}\n" + deal + "\n" + deal,
       "line 2: longer than 1 MiB, not a PBN line"},
      {"[Board \"1\"]\n{" + std::string(most - 3, 'x') + "}\n" + deal + "\n" + deal, ""},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t(1) << 16, c.text.size()}) {
      pbn::Reader reader;
      std::vector<pbn::Board> boards;
      for (std::size_t at = 0; at < c.text.size(); at += piece) {
        reader.add(c.text.data() + at, std::min(piece, c.text.size() - at));
        for (pbn::Board board; reader.next(board);) boards.push_back(std::move(board));
      }
      reader.finish();
      for (pbn::Board board; reader.next(board);) boards.push_back(std::move(board));
      ASSERT_EQ(boards.size(), 2u) << piece;
      EXPECT_EQ(boards[0].error, c.error) << piece;
      EXPECT_EQ(boards[1].error, "") << piece;
      EXPECT_EQ(pbn::dealText(boards[1].cards), dealFrom(0)) << piece;
    }
  }
  // Endless text without a line end is skipped as it comes.
  pbn::Reader reader;
  const std::string piece(1 << 16, 'x');
  for (int i = 0; i < 64; ++i) reader.add(piece.data(), piece.size());
  reader.add("\n\n", 2);
  reader.add(deal.data(), deal.size());
  reader.finish();
  pbn::Board board;
  ASSERT_TRUE(reader.next(board));
  EXPECT_EQ(board.error, "line 1: longer than 1 MiB, not a PBN line");
  ASSERT_TRUE(reader.next(board));
  EXPECT_EQ(board.error, "");
  EXPECT_EQ(pbn::dealText(board.cards), dealFrom(0));
}

TEST(Pbn, RecordedTricksInEitherOrderOfDeclarers) {
  // North takes 1 trick at notrump, South 2, East 3, West 4; every suit 0.
  const std::string nsew = "10000200003000040000", nesw = "10000300002000040000";
  const std::string rowsNesw = "\nN NT 1\nE NT 3\nS NT 2\nW NT 4\n";
  const std::string rowsOfAnother = "\nN NT 1\nS NT 2\nE NT 3\nW NT 4\n";
  struct Case {
    std::string tags;
    const char* error;  // null: read as North 1, East 3, South 2, West 4
  };
  const Case cases[] = {
      {"[DoubleDummyTricks \"" + nsew + "\"]", nullptr},
      {"[DoubleDummyTricks \" " + nsew + " \"]", nullptr},
      // Rows in either order of their own show the declarers' order.
      {"[DoubleDummyTricks \"" + nesw + "\"]\n[OptimumResultTable \"Declarer\"]" + rowsNesw,
       nullptr},
      {"[DoubleDummyTricks \"" + nesw + "\"]\n[OptimumResultTable \"Declarer\"]" + rowsOfAnother,
       nullptr},
      {"[DoubleDummyTricks \"" + nsew + "\"]\n[OptimumResultTable \"Declarer\"]" + rowsOfAnother,
       nullptr},
      {"[DoubleDummyTricks \"1000020000300004000\"]", "DoubleDummyTricks \"1000020000300004000\""},
      {"[DoubleDummyTricks \"1000020000300004000e\"]", "DoubleDummyTricks"},
      {"", "no DoubleDummyTricks tag"},
  };
  for (const Case& c : cases) {
    const std::vector<pbn::Board> boards =
        pbn::read("[Deal \"" + dealFrom(0) + "\"]\n" + c.tags + "\n");
    ASSERT_EQ(boards.size(), 1u) << c.tags;
    const pbn::RecordedTricks recorded = pbn::recordedTricks(boards[0]);
    if (c.error) {
      EXPECT_EQ(recorded.error.substr(0, std::string(c.error).size()), c.error) << c.tags;
      continue;
    }
    EXPECT_EQ(recorded.error, "") << c.tags;
    const int notrump[4] = {1, 3, 2, 4};
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(recorded.tricks[d][4], notrump[d]) << c.tags << " declarer " << d;
      for (int st = 0; st < 4; ++st) EXPECT_EQ(recorded.tricks[d][st], 0) << c.tags;
    }
  }
}

TEST(ReportJson, TextStaysUtf8) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"\xC3\x84rger \xE2\x99\xA0 \xF0\x9F\x83\x8F",
       "\"\xC3\x84rger \xE2\x99\xA0 \xF0\x9F\x83\x8F\""},
      // A Latin-1 byte is the letter it stands for there; a cut or overlong sequence is bytes.
      {"\xC4rger", "\"\\u00c4rger\""},
      {"\xE2\x99", "\"\\u00e2\\u0099\""},
      {"\xC0\xAF", "\"\\u00c0\\u00af\""},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"a\"b\\c\n\x7f", "\"a\\\"b\\\\c\\u000a\\u007f\""},
  };
  for (const Case& c : cases) EXPECT_EQ(notation::jsonString(c.text), c.json) << c.text;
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
