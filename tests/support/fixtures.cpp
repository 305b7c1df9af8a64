#include "support/fixtures.h"

#include <cstdlib>
#include <stdexcept>

#include "bridge/position.h"

void ensureTables() {
  static bool ready = false;
  if (!ready) {
    if (!Position::AllocateTables()) std::abort();
    ready = true;
  }
}

namespace {

int rankOf(char letter) {
  const std::string ranks = "23456789TJQKA";
  const size_t r = ranks.find(char(std::toupper(static_cast<unsigned char>(letter))));
  if (r == std::string::npos) throw std::invalid_argument("bad rank");
  return int(r);
}

}  // namespace

int cardIndexOf(const std::string& name) {
  const std::string suits = "shdc";
  const int suit = int(suits.find(name.at(1)));
  return suit * 13 + 12 - rankOf(name.at(0));
}

void place(int cards[52], int value, const std::string& holding) {
  int suit = 0;
  for (char c : holding) {
    if (c == '.') {
      suit++;
      continue;
    }
    cards[suit * 13 + 12 - rankOf(c)] = value;
  }
}
