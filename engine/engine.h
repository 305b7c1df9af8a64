// A fast exact double-dummy engine, independent of class Position.
//
// One Solver object per thread: it owns its transposition table, stacks and
// counters, and shares nothing writable with any other object, so any number
// of threads can solve at once. Positions come as the 52-entry card array of
// a request: card index = suit * 13 + 12 - rank (suits spades, hearts,
// diamonds, clubs; ranks two..ace = 0..12); value 0 = out of play, 1..4 = in
// the hand of player value - 1, 5..8 = on the table, played to the current
// trick by player value - 5 (players 0..3 are North, East, South, West).
// Seats and strains are typed (notation/types.h): a bare number, a seat
// where a strain is meant, or a declarer where the mover is meant, does not
// compile.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "notation/types.h"

namespace engine {

using Seat = notation::Seat;
using Declarer = notation::Declarer;
using Strain = notation::Strain;

constexpr std::size_t kDefaultTableBytes = std::size_t(64) << 20;

struct Figures {
  int ns = 0;  // tricks North-South take from the current trick on
  int ew = 0;  // likewise East-West
  // Card index of a best card of the player to move, always the same one of
  // equal best cards: a plain card before a trump, then spades, hearts,
  // diamonds, clubs, and the lowest of the first such suit.
  int best = -1;
  // Per card index: the tricks of the mover's side from the current trick on
  // when the mover plays that card now; -1 for a card the mover cannot play.
  std::array<int, 52> cardValue{};
  std::uint64_t nodes = 0;  // search nodes of this call
  bool stopped = false;     // the stop flag was raised: the figures are not valid
};

// The makeable-tricks table of a full deal.
class TrickTable {
 public:
  // The tricks declarer takes in strain with the opening lead from the
  // declarer's left.
  int tricks(Declarer declarer, Strain strain) const {
    return tricks_[notation::index(declarer)][notation::index(strain)];
  }
  int& tricks(Declarer declarer, Strain strain) {
    return tricks_[notation::index(declarer)][notation::index(strain)];
  }
  // The same as plain rows [declarer][strain], in seat and strain order, for
  // the notation's writers.
  using Rows = int[notation::kSeats][notation::kStrains];
  const Rows& rows() const { return tricks_; }
  static TrickTable ofRows(const Rows& rows) {
    TrickTable table;
    for (int declarer = 0; declarer < notation::kSeats; declarer++)
      for (int strain = 0; strain < notation::kStrains; strain++)
        table.tricks_[declarer][strain] = rows[declarer][strain];
    return table;
  }

  std::uint64_t nodes = 0;
  bool stopped = false;

 private:
  int tricks_[notation::kSeats][notation::kStrains] = {};
};

// One strain's column of the table.
class TableColumn {
 public:
  int tricks(Declarer declarer) const { return tricks_[notation::index(declarer)]; }
  int& tricks(Declarer declarer) { return tricks_[notation::index(declarer)]; }

  std::uint64_t nodes = 0;
  bool stopped = false;

 private:
  int tricks_[notation::kSeats] = {};
};

class Searcher;  // the search's state (engine/search.h)

class Solver {
 public:
  // tableBytes bounds the transposition table; it is allocated once here and
  // never grows (when full, entries are replaced).
  explicit Solver(std::size_t tableBytes = kDefaultTableBytes);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // The position must be consistent (as the request check accepts it): equal
  // hands once table cards are counted with their players, at most three
  // table cards played in turn up to the player before the mover.
  Figures figures(const int cards[52], Strain strain, Seat mover);

  // Tricks of the mover's side from the current trick on, best play.
  int tricks(const int cards[52], Strain strain, Seat mover);

  // cards holds a full deal in hands only (values 1..4, 13 cards each).
  TrickTable table(const int cards[52]);
  // The same for one strain, so that the strains of a deal can be solved on
  // different threads.
  TableColumn tableColumn(const int cards[52], Strain strain);

  // While *stop is true every search returns at once and the result carries
  // stopped = true. Null (the default) means never stop.
  void setStopFlag(const std::atomic<bool>* stop);

  // Search nodes since the solver was made: every call adds its own.
  std::uint64_t nodes() const;

 private:
  Searcher* searcher_;
};

}  // namespace engine
