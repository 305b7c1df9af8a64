// Deals and positions as a library's caller gives them: a PBN deal string,
// and the cards played so far from the opening lead.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace ddsolve {

// A position in the engine's terms: the 52-entry card array (0 out of play,
// 1..4 in the hand of N, E, S, W, 5..8 on the table, played to the current
// trick by N, E, S, W), the strain (0..4 = S, H, D, C, NT) and the player to
// move (0..3 = N, E, S, W).
struct Position {
  std::array<int, 52> cards{};
  int strain = 0;
  int mover = 0;
};

// A full deal from a PBN deal string, "N:AKQ.JT9.876.5432 ..." (hands
// clockwise from the seat before the colon; one hand may be "-"). Returns
// false with the message ddsolve table gives for such a Deal tag.
bool readDeal(const std::string& text, std::array<int, 52>* cards, std::string* error);

// The card index of a card name in either order and case: "as", "TH", "c2"
// (rank 2..9, T, J, Q, K, A; suit s, h, d, c); -1 for anything else.
int cardIndexOf(const std::string& name);

// The position after the cards played, in play order from the opening lead
// of leader, each by the player whose turn it is: he must hold it and follow
// suit when he can; the winner of a trick leads to the next. Returns false
// with a message on a card that cannot be played, or when all are played.
bool positionAfterPlay(const std::array<int, 52>& deal, int strain, int leader,
                       const std::vector<std::string>& played, Position* position,
                       std::string* error);

// True when the position can be solved; otherwise false with the request
// check's message (ddsolve figures's words for the same position).
bool checkPosition(const int cards[52], int strain, int mover, std::string* error);

}  // namespace ddsolve
