/*
 * Solves a position by minimax over every legal card, remembering results between tricks. solve()
 * checks the card array, splits it into four hand bitmasks and the table cards in playing order,
 * and asks Search for the value of each legal card of the mover. Within Search, withinTrick and
 * afterPlay call each other card by card, and fromTrickStart takes over when a trick is complete.
 * Search counts North-South tricks throughout; only solve() converts them to the mover's side.
 */
#include "support/reference.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

namespace reference {
namespace {

int suitOf(int card) { return card / 13; }
// Index 0 of a suit is its ace, rank 12; index 12 is the two, rank 0.
int rankOf(int card) { return 12 - card % 13; }

using Hands = std::array<uint64_t, 4>;  // bit i set: card index i in that hand

int handSize(uint64_t hand) {
  // Each pass clears the lowest set bit, so the loop runs once per card.
  int n = 0;
  for (; hand; hand &= hand - 1) ++n;
  return n;
}

// Cards of hand that may be played to a trick whose lead is played[0].
std::vector<int> legalCards(uint64_t hand, const std::vector<int>& played) {
  std::vector<int> all, following;
  for (int card = 0; card < 52; ++card) {
    if (!(hand >> card & 1)) continue;
    all.push_back(card);
    if (!played.empty() && suitOf(card) == suitOf(played[0])) following.push_back(card);
  }
  return following.empty() ? all : following;
}

// An instance serves a single trump choice, because the memo key does not include it.
class Search {
 public:
  explicit Search(int trump) : trump_(trump) {}

  // North-South tricks from the current trick on; played holds the cards of
  // the current trick in order from leader.
  int withinTrick(Hands& hands, int leader, std::vector<int>& played) {
    if (played.size() == 4) {
      // The winner comes back as a place in playing order: leader 3 and place 2 make player 1, so
      // the trick goes to East-West.
      int winner = (leader + trickWinner(played.data(), trump_)) % 4;
      return (winner % 2 == 0 ? 1 : 0) + fromTrickStart(hands, winner);
    }
    int player = (leader + int(played.size())) % 4;
    bool northSouth = player % 2 == 0;
    // Both start values lie outside 0..13, so the first legal card replaces them.
    int best = northSouth ? -1 : 99;
    for (int card : legalCards(hands[player], played)) {
      int value = afterPlay(hands, leader, played, player, card);
      best = northSouth ? std::max(best, value) : std::min(best, value);
    }
    return best;
  }

  // Plays the card, searches on and takes it back, so hands and played are unchanged for the
  // caller's next candidate.
  int afterPlay(Hands& hands, int leader, std::vector<int>& played, int player, int card) {
    hands[player] &= ~(uint64_t(1) << card);
    played.push_back(card);
    int value = withinTrick(hands, leader, played);
    played.pop_back();
    hands[player] |= uint64_t(1) << card;
    return value;
  }

 private:
  int fromTrickStart(Hands& hands, int leader) {
    if ((hands[0] | hands[1] | hands[2] | hands[3]) == 0) return 0;
    // Between tricks no card is on the table, so the hands and the leader describe the position
    // fully.
    std::array<uint64_t, 5> key{hands[0], hands[1], hands[2], hands[3], uint64_t(leader)};
    auto found = memo_.find(key);
    if (found != memo_.end()) return found->second;
    std::vector<int> played;
    int value = withinTrick(hands, leader, played);
    memo_[key] = value;
    return value;
  }

  int trump_;
  std::map<std::array<uint64_t, 5>, int> memo_;
};

}  // namespace

int trickWinner(const int played[4], int trump) {
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    int card = played[i], top = played[best];
    bool sameSuitHigher = suitOf(card) == suitOf(top) && rankOf(card) > rankOf(top);
    // A discard from another plain suit passes neither test and cannot win. In notrump, trump is
    // 4, which no suit equals, so this stays false.
    bool firstTrump = suitOf(card) == trump && suitOf(top) != trump;
    if (sameSuitHigher || firstTrump) best = i;
  }
  return best;
}

Result solve(const int* cards, int trump, int mover) {
  if (trump < 0 || trump > 4 || mover < 0 || mover > 3) throw std::invalid_argument("trump/mover");
  Hands hands{};
  int tableCard[4] = {-1, -1, -1, -1};
  int onTable = 0;
  for (int card = 0; card < 52; ++card) {
    int v = cards[card];
    if (v < 0 || v > 8) throw std::invalid_argument("card value");
    if (v >= 1 && v <= 4) hands[v - 1] |= uint64_t(1) << card;
    if (v >= 5) {
      if (tableCard[v - 5] >= 0) throw std::invalid_argument("two table cards of one player");
      tableCard[v - 5] = card;
      ++onTable;
    }
  }
  if (onTable > 3) throw std::invalid_argument("complete trick on the table");
  int leader = (mover - onTable + 4) % 4;
  std::vector<int> played;
  for (int i = 0; i < onTable; ++i) {
    // Walks from the leader towards the mover; a gap means the table cards were not played by
    // consecutive players.
    int card = tableCard[(leader + i) % 4];
    if (card < 0) throw std::invalid_argument("table cards out of turn");
    played.push_back(card);
  }
  // The mover has not yet played to the current trick, so its hand size is the number of tricks
  // left, current one included.
  int tricksLeft = handSize(hands[mover]);
  if (tricksLeft == 0) throw std::invalid_argument("mover has no cards");
  for (int p = 0; p < 4; ++p) {
    // A player who has already played holds one card fewer, so the table card is counted in.
    if (handSize(hands[p]) + (tableCard[p] >= 0 ? 1 : 0) != tricksLeft)
      throw std::invalid_argument("uneven hands");
  }

  Search search(trump);
  Result result;
  result.cardValue.fill(-1);
  result.tricks = -1;
  for (int card : legalCards(hands[mover], played)) {
    int ns = search.afterPlay(hands, leader, played, mover, card);
    // The two sides share all remaining tricks: with 5 left and 2 for North-South, an East or West
    // mover gets 3.
    int value = mover % 2 == 0 ? ns : tricksLeft - ns;
    result.cardValue[card] = value;
    result.tricks = std::max(result.tricks, value);
  }
  return result;
}

}  // namespace reference
