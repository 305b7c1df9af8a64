// Small helpers for building positions in tests.
#pragma once

#include <string>

// Allocates the solver tables once per test process.
void ensureTables();

// Card index of a card named like "as", "th", "2c" (rank letter, suit letter).
int cardIndexOf(const std::string& name);

// Puts the cards of holding into cards[] with the given value. holding is
// "spades.hearts.diamonds.clubs" with ranks AKQJT98765432, e.g. "AK.Q..2".
void place(int cards[52], int value, const std::string& holding);
