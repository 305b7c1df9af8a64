// The game's small value types, shared by every room: seats, strains and
// vulnerability, with the letters the product writes them in.
#pragma once

namespace notation {

// In the order of play around the table; the values index hands and tables.
enum class Seat : int { kNorth, kEast, kSouth, kWest };
// Spades..clubs as the card index orders the suits, then notrump.
enum class Strain : int { kSpades, kHearts, kDiamonds, kClubs, kNotrump };
enum class Vulnerability { kNone, kNorthSouth, kEastWest, kAll };

constexpr int kSeats = 4;
constexpr int kStrains = 5;

constexpr int index(Seat seat) { return static_cast<int>(seat); }
constexpr int index(Strain strain) { return static_cast<int>(strain); }
constexpr Seat seatAt(int index) { return static_cast<Seat>(index & 3); }
constexpr Strain strainAt(int index) { return static_cast<Strain>(index); }

// Turns around the table: the next seat to play, the partner, the seat on the left.
constexpr Seat nextSeat(Seat seat, int steps = 1) { return seatAt(index(seat) + steps); }
constexpr Seat partner(Seat seat) { return nextSeat(seat, 2); }

// "N", "E", "S", "W".
constexpr char seatLetter(Seat seat) { return "NESW"[index(seat)]; }
// "S", "H", "D", "C", "NT".
constexpr const char* strainName(Strain strain) {
  return index(strain) == 4 ? "NT" : &"S\0H\0D\0C"[2 * index(strain)];
}
// The suit letters of card names, lower case as the report writes them.
constexpr char suitLetter(int suit) { return "shdc"[suit]; }
// As PBN names it: None, NS, EW, All.
constexpr const char* vulnerabilityName(Vulnerability vulnerability) {
  switch (vulnerability) {
    case Vulnerability::kNorthSouth:
      return "NS";
    case Vulnerability::kEastWest:
      return "EW";
    case Vulnerability::kAll:
      return "All";
    case Vulnerability::kNone:
      break;
  }
  return "None";
}

}  // namespace notation
