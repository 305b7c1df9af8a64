// Portable Bridge Notation: games read from hand-record files and written back.
//
// Games are separated by blank lines (or, in files without them, a tag name
// already seen in the game starts the next one). Every tag is kept in order
// with the text after it as written (auction and play sections, table rows,
// `;` and `{}` comments), so that a board written back differs only in the
// tags this program adds. A tag value "#" repeats the previous game's value.
//
// Written back with the tags of PBN 2.1 for double-dummy results:
// DoubleDummyTricks, OptimumScore and OptimumResultTable (any earlier ones
// are replaced).
#pragma once

#include <array>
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

  // What the Board, Dealer, Vulnerable and Deal tags say; when error is not
  // empty it says what is wrong and the rest is not to be used.
  std::string number;                              // the Board tag, "" without one
  notation::Seat dealer = notation::Seat::kNorth;  // North without a Dealer tag
  notation::Vulnerability vulnerability = notation::Vulnerability::kNone;
  std::array<int, 52> cards{};  // card index -> 1..4, the hand of N, E, S, W
  std::string error;

  const Tag* find(const std::string& name) const;
};

// Every game of a PBN text, in order. Never throws: a game that cannot be
// used carries its error and the games after it are read as usual.
std::vector<Board> read(const std::string& text);

// The board as PBN, ending with a line end: every original tag and its text
// in order, and, when results is not null, the double-dummy tricks, the
// optimum score and the optimum result table. Games written one after
// another need a blank line between them.
std::string write(const Board& board, const notation::DealResults* results);

// The deal from North: "N:AKQ.JT9.876.5432 ..." with spades, hearts,
// diamonds, clubs of each hand in the order North, East, South, West.
std::string dealText(const std::array<int, 52>& cards);

}  // namespace pbn
