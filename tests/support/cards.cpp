/*
 * Converts between card names and indices 0 to 51 by looking letters up in two strings, whose
 * order defines the numbering; indices run from the ace down within each suit.
 */
#include "support/cards.h"

#include <cctype>
#include <stdexcept>

namespace support {
namespace {

const std::string kRanks = "23456789tjqka";
const std::string kSuits = "shdc";

}  // namespace

std::string cardName(int suit, int rank) {
  return {kRanks.at(size_t(rank)), kSuits.at(size_t(suit))};
}

// Index 20 is suit 1 and rank 12 - 7 = 5, so "7h".
std::string cardName(int index) { return cardName(index / 13, 12 - index % 13); }

int rankOfLetter(char letter) {
  // The cast matters because tolower is undefined for negative char values.
  const size_t rank = kRanks.find(char(std::tolower(static_cast<unsigned char>(letter))));
  return rank == std::string::npos ? -1 : int(rank);
}

int cardIndex(const std::string& name) {
  if (name.size() != 2) return -1;
  const int rank = rankOfLetter(name[0]);
  // Suit letters must be lower case: "As" gives 0, "AS" gives -1.
  const size_t suit = kSuits.find(name[1]);
  if (rank < 0 || suit == std::string::npos) return -1;
  return int(suit) * 13 + 12 - rank;
}

int cardIndexOf(const std::string& name) {
  const int index = cardIndex(name);
  if (index < 0) throw std::invalid_argument("not a card: " + name);
  return index;
}

std::string figureList(const int values[52]) {
  std::string list;
  for (int card = 0; card < 52; card++)
    if (values[card] != -1) list += cardName(card) + "=" + std::to_string(values[card]) + ",";
  return list;
}

}  // namespace support
