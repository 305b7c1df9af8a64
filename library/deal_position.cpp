/*
 * Turns what a library caller supplies into a position for the engine, or into a message saying
 * why it can't be one. Deal text goes through the PBN reader, and the played cards are then
 * replayed one by one on a copy of that deal, which yields the cards left and the player to move.
 * A raw card array is instead spelled out as a request and judged by the request check. The
 * functions that return false set the error and leave their other outputs unchanged.
 */
#include "library/deal_position.h"

#include <cctype>

#include "notation/pbn.h"
#include "notation/request_check.h"

namespace ddsolve {
namespace {

const char* const kSeatNames[4] = {"North", "East", "South", "West"};
const char* const kSuitNames[4] = {"spades", "hearts", "diamonds", "clubs"};

int rankOfLetter(char c) {
  const char* const ranks = "23456789TJQKA";
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char can hold.
  for (int rank = 0; rank < 13; ++rank)
    if (ranks[rank] == std::toupper(static_cast<unsigned char>(c))) return rank;
  return -1;
}

int suitOfLetter(char c) {
  const char* const suits = "SHDC";
  for (int suit = 0; suit < 4; ++suit)
    if (suits[suit] == std::toupper(static_cast<unsigned char>(c))) return suit;
  return -1;
}

// The card that wins a complete trick: the highest trump, else the highest
// card of the suit led (a lower card index is a higher rank).
int trickWinner(const int trick[4], int strain) {
  int winner = 0;
  for (int place = 1; place < 4; ++place) {
    const int card = trick[place], best = trick[winner];
    // A discard passes neither test, so it can't win. In notrump strain is 4, which no card / 13
    // equals, so only the suit led counts. With spades as trumps, the trick 13, 12, 0, 14 goes to
    // place 2: card 12 trumps the heart ace, then card 0 beats 12.
    const bool trumpsBest = card / 13 == strain && best / 13 != strain;
    if (trumpsBest || (card / 13 == best / 13 && card < best)) winner = place;
  }
  return winner;
}

}  // namespace

bool readDeal(const std::string& text, std::array<int, 52>* cards, std::string* error) {
  // The PBN reader's own Deal tag reading, so that the messages are ddsolve table's.
  std::string value;
  // The text is put inside a quoted tag below, so a quote or backslash is escaped to stay part of
  // the value, and a line break, which would split the tag, is refused.
  for (char c : text) {
    if (c == '\n' || c == '\r') return *error = "the Deal has a line break", false;
    if (c == '"' || c == '\\') value += '\\';
    value += c;
  }
  const std::vector<pbn::Board> boards = pbn::read("[Deal \"" + value + "\"]\n");
  if (boards.size() != 1) return *error = "no Deal", false;
  if (!boards[0].error.empty()) return *error = boards[0].error, false;
  *cards = boards[0].cards;
  return true;
}

int cardIndexOf(const std::string& name) {
  if (name.size() != 2) return -1;
  int rank = rankOfLetter(name[0]), suit = suitOfLetter(name[1]);
  // No letter is both a rank and a suit, so at most one order fits. "c2" fails rank first, then
  // gives rank 0 and suit 3: 3 * 13 + 12 - 0 = 51.
  if (rank < 0 || suit < 0) rank = rankOfLetter(name[1]), suit = suitOfLetter(name[0]);
  if (rank < 0 || suit < 0) return -1;
  return suit * 13 + 12 - rank;
}

bool positionAfterPlay(const std::array<int, 52>& deal, int strain, int leader,
                       const std::vector<std::string>& played, Position* position,
                       std::string* error) {
  if (strain < 0 || strain > 4) return *error = "the strain is not 0..4", false;
  if (leader < 0 || leader > 3) return *error = "the leader is not 0..3", false;
  // After 52 cards nobody is left to move, so there would be no position to return.
  if (played.size() >= 52) return *error = "all 52 cards have been played", false;
  std::array<int, 52> cards = deal;
  int trick[4];
  int inTrick = 0, toPlay = leader;
  for (size_t i = 0; i < played.size(); ++i) {
    const int card = cardIndexOf(played[i]);
    const std::string which = "card " + std::to_string(i + 1) + " (\"" + played[i] + "\")";
    if (card < 0) return *error = which + " is not a card", false;
    // Cards in hand are 1 to 4, so this also catches a card played twice: by then it is 5 to 8, or
    // 0 once its trick is over.
    if (cards[card] != toPlay + 1)
      return *error = which + " is not in " + kSeatNames[toPlay] + "'s hand", false;
    if (inTrick > 0 && card / 13 != trick[0] / 13) {
      const int led = trick[0] / 13;
      for (int other = led * 13; other < led * 13 + 13; ++other)
        if (cards[other] == toPlay + 1)
          return *error = which + ": " + kSeatNames[toPlay] + " must follow suit (" +
                          kSuitNames[led] + ")",
                 false;
    }
    cards[card] = 5 + toPlay;
    trick[inTrick++] = card;
    toPlay = (toPlay + 1) % 4;
    if (inTrick == 4) {
      // After four cards toPlay is back at the trick's leader, so adding the winner's place gives
      // his seat: leader 1 and place 2 make seat 3. The trick's cards then go out of play.
      toPlay = (toPlay + trickWinner(trick, strain)) % 4;
      for (int place = 0; place < 4; ++place) cards[trick[place]] = 0;
      inTrick = 0;
    }
  }
  position->cards = cards;
  position->strain = strain;
  position->mover = toPlay;
  return true;
}

bool checkPosition(const int cards[52], int strain, int mover, std::string* error) {
  // Two fixed chars, strain, mover and 52 cards fill the 56 exactly, with no terminator, so the
  // size is passed along. A number that is not one digit becomes '?', which keeps each value to
  // one char and in its place.
  char body[56] = {'x', 'x'};
  body[2] = strain >= 0 && strain <= 9 ? char('0' + strain) : '?';
  body[3] = mover >= 0 && mover <= 9 ? char('0' + mover) : '?';
  for (int i = 0; i < 52; ++i)
    body[4 + i] = cards[i] >= 0 && cards[i] <= 9 ? char('0' + cards[i]) : '?';
  const notation::RequestPosition read =
      notation::readRequest(body, sizeof body, notation::RequestRules::kExact);
  if (read.error.empty()) return true;
  *error = read.error;
  return false;
}

}  // namespace ddsolve
