#include "ddsolve/figures_input.h"

#include "notation/request_check.h"

bool readPositionLine(const char* line, std::size_t length, PositionLine* position,
                      std::string* error) {
  // The check reads what the CGI would: at most 63 characters of the body.
  const int n = length > 63 ? 63 : int(length);
  char message[160];
  if (!checkRequest(line, n, message, sizeof message)) {
    *error = message;
    return false;
  }
  position->strain = line[2] - '0';
  position->mover = line[3] - '0';
  for (int i = 0; i < 52; i++) position->cards[i] = line[4 + i] - '0';
  return true;
}
