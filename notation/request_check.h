// Checks of a request body before it reaches the solver.
#pragma once

#include <cstddef>

// body holds the n characters read from the request (n <= 63, not
// necessarily zero-terminated; it may contain any byte). Returns true when
// the position can be solved. Otherwise writes one short, human-readable,
// zero-terminated message (no line break) into message and returns false;
// every message fits in 128 bytes, and a smaller buffer gets it cut short.
// Only the first 56 characters are ever read.
bool checkRequest(const char* body, int n, char* message, size_t messageSize);
