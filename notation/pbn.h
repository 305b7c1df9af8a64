// Portable Bridge Notation: games read from hand-record files and written back.
//
// Games are separated by blank lines (or, in files without them, a tag of
// the game's roster already seen in it, such as Board or Deal, starts the
// next one; tags such as Note may come several times in one game). Every tag
// is kept in order with the text after it as written (auction and play
// sections, table rows, `;` and `{}` comments), and the blank line that ends
// a game with it, so that a board written back differs only in the tags this
// program adds: a file's games written back one after another give the file
// back byte for byte. A tag value "#" repeats the previous game's value.
// What the tags say is read from their values trimmed of spaces.
//
// Written back with the tags of PBN 2.1 for double-dummy results:
// DoubleDummyTricks, OptimumScore and OptimumResultTable (any earlier ones
// are replaced; comments after them are kept), in the game's own line ends.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "notation/types.h"

namespace pbn {

struct Tag {
  std::string name;
  std::string value;  // unescaped
  std::string after;  // the text after the tag up to the next tag or the game's end
  std::string text;   // the tag as written, "[Name "value"]"; empty for a tag made here
};

struct Board {
  int game = 0;        // 1 for the file's first game
  std::string before;  // text before the first tag: comments, % lines
  std::vector<Tag> tags;
  // The blank line that ended the game, and after a file's last game the
  // rest of the file; empty when the next game followed without one.
  std::string end;
  std::string lineEnd = "\n";  // "\r\n" when the game's lines end so

  // What the Board, Dealer, Vulnerable and Deal tags say; when error is not
  // empty it says what is wrong and the rest is not to be used.
  std::string number;                              // the Board tag, "" without one
  notation::Seat dealer = notation::Seat::kNorth;  // North without a Dealer tag
  notation::Vulnerability vulnerability = notation::Vulnerability::kNone;
  std::array<int, 52> cards{};  // card index -> 1..4, the hand of N, E, S, W
  std::string error;

  const Tag* find(const std::string& name) const;
};

// Reads the games of a PBN text as it comes, in pieces of any size, so that
// a file of any length is read a game at a time. Never throws: a game that
// cannot be used carries its error and the games after it are read as usual.
// A line longer than kLongestLine is not PBN (a binary file, a file without
// line ends): its game carries the error and the rest of the line is skipped
// as it comes, so that memory stays bounded whatever the text.
class Reader {
 public:
  static constexpr std::size_t kLongestLine = std::size_t(1) << 20;

  // The next piece of the text; a line or a tag may run on into the next piece.
  void add(const char* text, std::size_t size);
  // The text has ended.
  void finish();
  // Moves the next complete game into board; false when none is complete
  // yet (or, after finish(), when none is left).
  bool next(Board& board);

 private:
  void line(const std::string& text);
  void endGame();

  void tooLong();

  std::string partial_;    // a line not ended yet
  bool skipping_ = false;  // within a line too long to read, until its end
  bool started_ = false;   // past the byte order mark, if any
  bool finished_ = false;
  bool inBrace_ = false;
  int lineNumber_ = 0;
  int games_ = 0;
  unsigned rosterSeen_ = 0;  // the roster tags of the current game, one bit each
  Board current_;
  std::deque<Board> done_;  // complete games; the last waits for the text after it
  std::map<std::string, std::string> previous_;  // the last value of each tag read, for "#"
};

// Every game of a PBN text, in order.
std::vector<Board> read(const std::string& text);

// The board as PBN: every original tag and its text in order, and, when
// results is not null, the double-dummy tricks, the optimum score and the
// optimum result table, then the blank line that ended it. Games from two
// files written one after another need a blank line between them when the
// first file's last game has none.
std::string write(const Board& board, const notation::DealResults* results);

// What goes between the last game of one file, as written (its lines ending
// in lineEnd), and the first of the next: a blank line, unless the game
// already ends with one.
std::string fileSeparator(const std::string& written, const std::string& lineEnd);

// The tricks a board's DoubleDummyTricks tag records, tricks[declarer][strain].
// Its 20 hex digits run per declarer, each NT, S, H, D, C; the declarers in
// the order N, S, E, W, as the hand-record programs in use write them,
// unless the board's OptimumResultTable rows show them in the order N, E, S,
// W (as this program wrote them before).
struct RecordedTricks {
  int tricks[notation::kSeats][notation::kStrains] = {};
  std::string error;  // empty when the tag gives every trick
};
RecordedTricks recordedTricks(const Board& board);

// The deal from North: "N:AKQ.JT9.876.5432 ..." with spades, hearts,
// diamonds, clubs of each hand in the order North, East, South, West.
std::string dealText(const std::array<int, 52>& cards);

}  // namespace pbn
