// The engine's search state and its steps: one object per Solver, so that
// solvers on different threads share nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "engine/transposition_table.h"

namespace engine {

// A 13-bit set of ranks of one suit: bit r is rank r (0 = two .. 12 = ace).
using Holding = std::uint16_t;

inline bool isNorthSouth(int player) { return (player & 1) == 0; }
inline int highestRank(Holding h) { return 31 - __builtin_clz(unsigned(h)); }
inline int countOf(Holding h) { return __builtin_popcount(unsigned(h)); }

// The top n cards of a holding (all of them when it has fewer).
inline Holding topCards(Holding h, int n) {
  for (int extra = countOf(h) - n; extra > 0; extra--) h &= Holding(h - 1);
  return h;
}

// The rank of the n-th highest card of h (1 <= n <= the cards in h), looked
// up in its top six ranks or its low seven.
struct NthHighestTable {
  std::int8_t high[64][7];  // by h >> 7, ranks 7-12
  std::int8_t low[128][8];  // by h & 0x7F, ranks 0-6
  constexpr NthHighestTable() : high(), low() {
    for (int h = 0; h < 64; h++)
      for (int r = 5, n = 0; r >= 0; r--)
        if (h >> r & 1) high[h][++n] = std::int8_t(r + 7);
    for (int h = 0; h < 128; h++)
      for (int r = 6, n = 0; r >= 0; r--)
        if (h >> r & 1) low[h][++n] = std::int8_t(r);
  }
};
inline constexpr NthHighestTable kNthHighest{};

inline int nthHighestRank(Holding h, int n) {
  const int high = h >> 7, inHigh = __builtin_popcount(unsigned(high));
  // Both looked up, one kept: which one is hard to predict.
  const int fromHigh = kNthHighest.high[high][n < 6 ? n : 6];
  const int fromLow = kNthHighest.low[h & 0x7F][n > inHigh ? n - inHigh : 0];
  return n <= inHigh ? fromHigh : fromLow;
}

// The cards of holding mine above every other card of the suit in play.
inline Holding aboveOthers(Holding mine, Holding inPlay) {
  const Holding others = Holding(inPlay & ~mine);
  // (Without a branch: no others, no bits cleared.)
  return Holding(mine & ~(((2u << highestRank(Holding(others | 1))) >> (others == 0)) - 1));
}

// The top of the run of touching cards (as the move generator makes them)
// that holds card `rank` of holding `mine`; elsewhere: the suit's other cards
// in play at the trick start.
inline int runTopOver(Holding mine, unsigned elsewhere, int rank) {
  const unsigned above = elsewhere & ~((2u << rank) - 1);
  // (Nothing above: every bit of the mask is set.)
  return highestRank(Holding(mine & ((above & (0u - above)) - 1)));
}

// The bit offset of a card's owner in its suit's owners word: two bits a
// card, the top card at bits 24-25.
inline int ownerShift(Holding inPlay, int rank) {
  return 24 - 2 * countOf(Holding(inPlay >> (rank + 1)));
}

struct Card {
  std::int8_t suit;
  std::int8_t rank;
};

struct Move {
  std::int8_t suit;
  std::int8_t rank;    // the top card of a run of touching cards
  std::int8_t low;     // the run's lowest card
  std::int16_t score;  // move ordering: higher first
};

// Ranks per suit that decided a result (partition search). Only a suit's
// lowest one counts: every card in play above it decided too.
struct DecidingRanks {
  Holding suit[4];
  void clear() { suit[0] = suit[1] = suit[2] = suit[3] = 0; }
  // The four suits in one word.
  void add(const DecidingRanks& o) {
    std::uint64_t mine, other;
    std::memcpy(&mine, suit, sizeof mine);
    std::memcpy(&other, o.suit, sizeof other);
    mine |= other;
    std::memcpy(suit, &mine, sizeof mine);
  }
};

struct Solver::Impl {
  explicit Impl(std::size_t tableBytes) : table(tableBytes) {}

  // --- the position --------------------------------------------------------
  Holding hand[4][4] = {};  // [player][suit], cards still held
  Holding inPlay[4] = {};   // per suit, cards still held by anyone
  int trump = kNotrump;
  std::uint64_t lengths = 0;  // nibble 4 * player + suit: the length of that holding
  // Per suit, the owners of the cards in play from the top down (the table's
  // key), kept up to date card by card.
  std::uint32_t owners[4] = {};

  // The current trick, by place in the trick (0 = lead).
  struct Trick {
    int leader;
    Holding startInPlay[4];  // the cards in play when the trick began
    Card card[4];
    int winnerPlace;  // place of the card winning so far
  };
  Trick tricks[14] = {};
  int trickIndex = 0;     // tricks[trickIndex] is being played
  int tricksAtStart = 0;  // the tricks left when tricks[0] began

  // --- search bookkeeping ----------------------------------------------------
  TranspositionTable table;
  std::uint64_t nodes = 0;
  const std::atomic<bool>* stopFlag = nullptr;
  bool stopped = false;
  Move moves[56][13];  // per card played in the search
  // Per leader, suit and place from the top: the weight of the leads that
  // cut after another lead had failed (more for more tricks left). Move
  // ordering only; forgotten with the table.
  std::uint64_t leadHistory[4][4][14] = {};
  int depth = 0;  // cards played since the search began

  // Per card, 1 + the player who held it when it was last in play; 0 unknown.
  std::int8_t dealOwner[52] = {};

  // Forgets the table when the position is not of the deal of the positions
  // before it (a card in play with another owner): its entries would only
  // take room and time.
  void keepTableFor(const int cards[52]);
  void setPosition(const int cards[52], int strain, int mover, int* placeOfMover);
  void playCard(int player, int suit, int rank);
  // Takes card (suit, rank) back into player's hand, given the suit's owners
  // word and the lengths from before it was played.
  void unplayCard(int player, int suit, int rank, std::uint32_t suitOwners,
                  std::uint64_t lengthsBefore);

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

  int lastTrick(DecidingRanks* ranks);
  // Second hand to play: is the leader's side sure to win the trick? ranks
  // receives the card that does it.
  bool sideWinsTheTrick(DecidingRanks* ranks) const;
  // Second hand to play: is his side sure to win the trick? ranks receives
  // the card that does it, winner the hand that wins with its top card of
  // the suit (left as it is when the trick is won by a ruff).
  bool opponentsWinTheTrick(DecidingRanks* ranks, int* winner) const;
  // And extra tricks more after it, from their top trumps or the winner's
  // lead? The trick is led in suit by leader; ranks (the trick's card
  // already in) receives the cards that do it.
  bool opponentsTakeMore(int leader, int suit, int winner, int extra, DecidingRanks* ranks) const;
  int quickTricks(int leader, int needed, DecidingRanks* ranks) const;
  // The cut-offs count tricks for a side; ranks receives the cards that
  // decide the first needed of them.
  int opponentsSureTricks(int leader, int needed, DecidingRanks* ranks) const;
  int topTrumpTricks(int player, int needed, DecidingRanks* ranks) const;
  void tableKey(TableKey* key) const;

  // The moves of the player at place kPlace in the trick.
  template <int kPlace>
  int generateMoves(Move* out) const;
  // hints: cards to try first, in this order (the table's best cards).
  template <int kPlace>
  void orderMoves(Move* list, int count, const Card* hints, int hintCount) const;
  // The order's scores: for the leader (hints first) and for a follower.
  void scoreLeads(Move* list, int count, const Card* hints, int hintCount) const;
  template <int kPlace>
  void scoreFollows(Move* list, int count) const;
  // What a follower's card choice turns on.
  struct FollowSituation {
    int leadSuit;
    Card win;         // the card winning the trick so far
    int laterFollow;  // the highest card of the led suit of the opponents still to play; -1 none
    int laterRuff;    // their highest trump, of those void in the led suit; -1 none
    bool partnerWinning;
  };
  template <int kPlace>
  FollowSituation followSituation() const;
  // The card the move order puts first for a follower.
  template <int kPlace>
  Move firstFollowMove() const;
  // Both, for a place known only at run time; returns the count.
  int orderedMovesAt(int place, Move* list) const;

  bool checkStop();
  // The tricks still to play, the one in progress included.
  int tricksLeft() const { return tricksAtStart - trickIndex; }
  int playerToMove(int place) const { return (tricks[trickIndex].leader + place) & 3; }
};

inline void Solver::Impl::playCard(int player, int suit, int rank) {
  const int shift = ownerShift(inPlay[suit], rank);
  const std::uint32_t below = (1u << shift) - 1;
  // The cards below move up one place.
  owners[suit] = (owners[suit] & ~((below << 2) | 3u)) | (owners[suit] & below) << 2;
  hand[player][suit] &= Holding(~(1u << rank));
  inPlay[suit] &= Holding(~(1u << rank));
  lengths -= std::uint64_t(1) << (4 * (4 * player + suit));
}

inline void Solver::Impl::unplayCard(int player, int suit, int rank, std::uint32_t suitOwners,
                                     std::uint64_t lengthsBefore) {
  owners[suit] = suitOwners;
  hand[player][suit] |= Holding(1u << rank);
  inPlay[suit] |= Holding(1u << rank);
  lengths = lengthsBefore;
}

}  // namespace engine
