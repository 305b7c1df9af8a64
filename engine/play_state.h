// The state of the play: the cards each hand still holds, the tricks played
// since the position was set, making and taking back a card, and the
// transposition table's key. What the search decides lives elsewhere
// (search.h); everything that only reads the cards takes a const PlayState&.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/holding.h"
#include "engine/transposition_table.h"

namespace engine {

// The search's trump: a suit 0..3, or this for notrump.
constexpr int kNotrump = notation::index(Strain::kNotrump);

inline bool isNorthSouth(int player) { return (player & 1) == 0; }

struct Card {
  std::int8_t suit;
  std::int8_t rank;
};

// Does card a beat card b, the one winning the trick so far?
inline bool beats(Card a, Card b, int trump) {
  // (Without a branch: which case holds is hard to predict.)
  return ((a.suit == b.suit) & (a.rank > b.rank)) | ((a.suit != b.suit) & (a.suit == trump));
}

struct PlayState {
  Holding hand[4][4] = {};  // [player][suit], cards still held
  Holding inPlay[4] = {};   // per suit, cards still held by anyone
  int trump = kNotrump;
  std::uint64_t lengths = 0;  // nibble 4 * player + suit: the length of that holding
  // Per suit, the owners of the cards in play from the top down (the table's
  // key), kept up to date card by card.
  std::uint32_t owners[4] = {};

  // A trick, by place in the trick (0 = lead).
  struct Trick {
    int leader;
    Holding startInPlay[4];  // the cards in play when the trick began
    Card card[4];
    int winnerPlace;  // place of the card winning so far
  };
  Trick tricks[14] = {};
  int trickIndex = 0;     // tricks[trickIndex] is being played
  int tricksAtStart = 0;  // the tricks left when tricks[0] began

  // Sets the position of a request's card array (see engine.h); returns the
  // mover's place in the current trick.
  int set(const int cards[52], int strain, int mover);

  const Trick& trick() const { return tricks[trickIndex]; }
  Trick& trick() { return tricks[trickIndex]; }
  // The tricks still to play, the one in progress included.
  int tricksLeft() const { return tricksAtStart - trickIndex; }
  int playerAt(int place) const { return (trick().leader + place) & 3; }

  // What makeMove changes and undoMove restores.
  struct Undo {
    std::uint32_t suitOwners;
    std::uint64_t lengths;
    int winnerPlace;
  };
  // The player at place kPlace of the current trick plays card c to it.
  template <int kPlace>
  Undo makeMove(Card c);
  template <int kPlace>
  void undoMove(Card c, const Undo& undo);
  // After the fourth card: the trick's winner leads the next one. Returns
  // the winner.
  int startNextTrick();
  void backToLastTrick() { trickIndex--; }
  // At a trick start, once it is searched: the cards in play, from which
  // the move generator makes its runs of touching cards.
  void noteTrickStart() {
    for (int s = 0; s < 4; s++) trick().startInPlay[s] = inPlay[s];
  }

  // Takes card (suit, rank) out of player's hand, keeping the owners words
  // and the lengths.
  void removeCard(int player, int suit, int rank);
  // Gives it back, with the suit's owners word and the lengths from before
  // it was taken out.
  void restoreCard(int player, int suit, int rank, std::uint32_t suitOwners,
                   std::uint64_t lengthsBefore);

  // At a trick start: the table's key of the position.
  void tableKey(TableKey* key) const;
};

inline void PlayState::removeCard(int player, int suit, int rank) {
  const int shift = ownerShift(inPlay[suit], rank);
  const std::uint32_t below = (1u << shift) - 1;
  // The cards below move up one place.
  owners[suit] = (owners[suit] & ~((below << 2) | 3u)) | (owners[suit] & below) << 2;
  hand[player][suit] &= Holding(~(1u << rank));
  inPlay[suit] &= Holding(~(1u << rank));
  lengths -= std::uint64_t(1) << (4 * (4 * player + suit));
}

inline void PlayState::restoreCard(int player, int suit, int rank, std::uint32_t suitOwners,
                                   std::uint64_t lengthsBefore) {
  owners[suit] = suitOwners;
  hand[player][suit] |= Holding(1u << rank);
  inPlay[suit] |= Holding(1u << rank);
  lengths = lengthsBefore;
}

template <int kPlace>
inline PlayState::Undo PlayState::makeMove(Card c) {
  Trick& t = trick();
  const Undo undo{owners[int(c.suit)], lengths, t.winnerPlace};
  t.card[kPlace] = c;
  if (kPlace == 0)
    t.winnerPlace = 0;
  else
    t.winnerPlace = beats(c, t.card[t.winnerPlace], trump) ? kPlace : t.winnerPlace;
  removeCard((t.leader + kPlace) & 3, c.suit, c.rank);
  return undo;
}

template <int kPlace>
inline void PlayState::undoMove(Card c, const Undo& undo) {
  Trick& t = trick();
  restoreCard((t.leader + kPlace) & 3, c.suit, c.rank, undo.suitOwners, undo.lengths);
  t.winnerPlace = undo.winnerPlace;
}

inline int PlayState::startNextTrick() {
  const Trick& t = trick();
  const int winner = (t.leader + t.winnerPlace) & 3;
  trickIndex++;
  tricks[trickIndex].leader = winner;
  tricks[trickIndex].winnerPlace = 0;
  return winner;
}

}  // namespace engine
