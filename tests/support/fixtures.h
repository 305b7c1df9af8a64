// Small helpers for building positions in tests.
#pragma once

#include <string>

#include "support/cards.h"

// Allocates the solver tables once per test process.
void ensureTables();

// Puts the cards of holding into cards[] with the given value. holding is
// "spades.hearts.diamonds.clubs" with ranks AKQJT98765432, e.g. "AK.Q..2".
void place(int cards[52], int value, const std::string& holding);
