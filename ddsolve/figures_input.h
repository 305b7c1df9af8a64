// ddsolve's reading of one input line as a position.
#pragma once

#include <cstddef>
#include <string>

struct PositionLine {
  int cards[52];
  int strain;
  int mover;
};

// line holds one input line without its line break (any bytes, any length).
// The request format: two ignored characters, the strain digit, the player
// digit and 52 card digits; anything after the 56th character is ignored.
// Returns true with the position, or false with the request check's message.
bool readPositionLine(const char* line, std::size_t length, PositionLine* position,
                      std::string* error);
