// Reproducible random positions and the helpers to turn them into requests.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace deals {

struct Deal {
  std::array<int, 52> cards{};  // card array as in a request
  int trump = 4;                // 0..3 spades..clubs, 4 notrump
  int mover = 0;                // player to move, 0..3 = N, E, S, W
};

// A random value 0..n-1 by rejection, identical on every standard library.
int below(std::mt19937& rng, int n);

// An ending with cardsPerHand cards for every player (hand plus table card),
// tableCards (0..3) already played legally to the current trick by the
// players before the mover.
Deal randomEnding(std::mt19937& rng, int cardsPerHand, int trump, int tableCards, int mover);

// A full 13-card deal with the leader to play.
Deal randomFullDeal(std::mt19937& rng, int trump, int leader);

// The 56-character request body: "xx", trump digit, mover digit, 52 card digits.
std::string requestBody(const int* cards, int trump, int mover);
inline std::string requestBody(const Deal& deal) {
  return requestBody(deal.cards.data(), deal.trump, deal.mover);
}

}  // namespace deals
