// The engine's search: the state one search needs beside the play (its
// table, move stacks, history and counters), one object per Solver, so that
// solvers on different threads share nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/holding.h"
#include "engine/last_tricks.h"
#include "engine/move_order.h"
#include "engine/play_state.h"
#include "engine/transposition_table.h"

namespace engine {

class Searcher {
 public:
  explicit Searcher(std::size_t tableBytes) : table(tableBytes) {}

  PlayState play;
  TranspositionTable table;
  LeadHistory leadHistory;
  std::uint64_t nodes = 0;
  const std::atomic<bool>* stopFlag = nullptr;
  bool stopped = false;
  // Trick starts with at most this many tricks left are settled apart (see
  // last_tricks.h); at least 1. The tests set 1 to compare the search's own.
  int lastTricksSolved = kLastTricksSolved;

  // Forgets the table when the position is not of the deal of the positions
  // before it (a card in play with another owner), or, with a strain, not
  // of their strain: the entries would only take room and time (another
  // strain's share only the positions without trumps, and keeping them
  // costs more time than they save).
  void keepTableFor(const int cards[52], int strain = -1);
  // Sets the play (see PlayState::set) for a new search; returns the
  // mover's place in the current trick.
  int setPosition(const int cards[52], int strain, int mover);

  // Can North-South take at least target tricks from the current trick on?
  // Returns a bound on their tricks: at least the value when it reaches the
  // target, at most the value when it does not (often tighter than the
  // question asked, which the table keeps). kPlace is the place in the trick
  // of the player to move. ranks receives the ranks that decided the answer.
  template <int kPlace>
  int search(int target, DecidingRanks* ranks);
  int searchAt(int place, int target, DecidingRanks* ranks);
  // Plays m for the player at place kPlace, searches on and takes it back.
  template <int kPlace>
  int tryMove(Move m, int target, DecidingRanks* child);
  int tryMoveAt(int place, Move m, int target, DecidingRanks* child);

 private:
  bool checkStop();
  bool probeTable(int target, int left, TableKey* key, TableHit* hit, DecidingRanks* ranks);
  void storeResult(const TableKey& key, const TableHit& hit, DecidingRanks* ranks, int target,
                   int value, const Move* cut, int left);

  Move moves_[56][13];  // per card played in the search
  int depth_ = 0;       // cards played since the search began
  // Per card, 1 + the player who held it when it was last in play; 0 unknown.
  std::int8_t dealOwner_[52] = {};
  int tableStrain_ = -1;  // the strain of the table's entries; -1 any
};

}  // namespace engine
