// Card names as the report spells them ("as", "th", "2c": rank letter, suit
// letter), for every test.
#pragma once

#include <string>

namespace support {

// The name of card index (suit * 13 + 12 - rank), or of suit and rank 0..12.
std::string cardName(int index);
std::string cardName(int suit, int rank);

// The card index of name, or -1 when name is not a card.
int cardIndex(const std::string& name);

// As cardIndex, for names a test writes itself: throws std::invalid_argument
// when name is not a card. Takes upper-case rank letters too ("As").
int cardIndexOf(const std::string& name);

// The rank 0..12 (two..ace) of a rank letter of either case, -1 for others.
int rankOfLetter(char letter);

// The report's list of figures, "xy=n," for every card whose value is not -1,
// in card index order.
std::string figureList(const int values[52]);

}  // namespace support
