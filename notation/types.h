// The game's small value types, shared by every room: seats, strains,
// vulnerability and cards, with the letters and names the product writes
// them in. This is the one place those letters are spelt out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace notation {

// In the order of play around the table; the values index hands and tables.
enum class Seat : int { kNorth, kEast, kSouth, kWest };
// Spades..clubs as the card index orders the suits, then notrump.
enum class Strain : int { kSpades, kHearts, kDiamonds, kClubs, kNotrump };
enum class Vulnerability { kNone, kNorthSouth, kEastWest, kAll };

constexpr int kSeats = 4;
constexpr int kStrains = 5;
constexpr int kCards = 52;

constexpr int index(Seat seat) { return static_cast<int>(seat); }
constexpr int index(Strain strain) { return static_cast<int>(strain); }
constexpr Seat seatAt(int index) { return static_cast<Seat>(index & 3); }
constexpr Strain strainAt(int index) { return static_cast<Strain>(index); }

// Turns around the table: the next seat to play, the partner, the seat on the left.
constexpr Seat nextSeat(Seat seat, int steps = 1) { return seatAt(index(seat) + steps); }
constexpr Seat partner(Seat seat) { return nextSeat(seat, 2); }

// A seat as the declarer of a contract or a table row. Made only
// explicitly and never turned back into a Seat by itself, so that a declarer
// passed where the player on lead or to move is meant (or the other way
// round) does not compile; openingLeader names that player.
struct Declarer {
  Seat seat;
  explicit constexpr Declarer(Seat declarer) : seat(declarer) {}
  friend constexpr bool operator==(Declarer a, Declarer b) { return a.seat == b.seat; }
  friend constexpr bool operator!=(Declarer a, Declarer b) { return a.seat != b.seat; }
};

constexpr int index(Declarer declarer) { return index(declarer.seat); }
constexpr Declarer declarerAt(int index) { return Declarer(seatAt(index)); }
// Declarer's left-hand opponent, who leads to the first trick.
constexpr Seat openingLeader(Declarer declarer) { return nextSeat(declarer.seat); }
constexpr Declarer partner(Declarer declarer) { return Declarer(partner(declarer.seat)); }
// The declaring side: 0 North-South, 1 East-West.
constexpr int sideOf(Declarer declarer) { return index(declarer) % 2; }

// "N", "E", "S", "W".
constexpr char seatLetter(Seat seat) { return "NESW"[index(seat)]; }
// "North", "East", "South", "West".
constexpr const char* seatName(Seat seat) { return &"North\0East\0\0South\0West"[6 * index(seat)]; }
// The seat a letter names, either case; nothing for any other character.
constexpr std::optional<Seat> seatOfLetter(char letter) {
  for (int seat = 0; seat < kSeats; ++seat)
    if (letter == "NESW"[seat] || letter == "nesw"[seat]) return seatAt(seat);
  return std::nullopt;
}

// "NS", "EW" for the sides 0 (North-South) and 1 (East-West).
constexpr const char* sideName(int side) { return side == 0 ? "NS" : "EW"; }
// "North-South", "East-West".
constexpr const char* sideFullName(int side) { return side == 0 ? "North-South" : "East-West"; }

// "S", "H", "D", "C", "NT".
constexpr const char* strainName(Strain strain) {
  return index(strain) == 4 ? "NT" : &"S\0H\0D\0C"[2 * index(strain)];
}
// The strain a name gives, either case: S, H, D, C, and N or NT for notrump;
// nothing for any other text.
inline std::optional<Strain> strainOfName(const std::string& name) {
  if (name.size() == 2 && (name[0] == 'N' || name[0] == 'n') && (name[1] == 'T' || name[1] == 't'))
    return Strain::kNotrump;
  if (name.size() != 1) return std::nullopt;
  for (int strain = 0; strain < kStrains; ++strain)
    if (name[0] == "SHDCN"[strain] || name[0] == "shdcn"[strain]) return strainAt(strain);
  return std::nullopt;
}

// Cards by index: suit * 13 + 12 - rank, suits spades..clubs, ranks two..ace = 0..12.
constexpr int suitOfCard(int card) { return card / 13; }
constexpr int rankOfCard(int card) { return 12 - card % 13; }
constexpr int cardAt(int suit, int rank) { return suit * 13 + 12 - rank; }
// "2".."9", "T", "J", "Q", "K", "A" for ranks 0..12, as PBN writes them.
constexpr char rankLetter(int rank) { return "23456789TJQKA"[rank]; }
// The rank a letter names, either case; -1 for any other character.
constexpr int rankOfLetter(char letter) {
  for (int rank = 0; rank < 13; ++rank)
    if (letter == "23456789TJQKA"[rank] || letter == "23456789tjqka"[rank]) return rank;
  return -1;
}
// The suit letters of card names, lower case as the report writes them.
constexpr char suitLetter(int suit) { return "shdc"[suit]; }
// Upper case, as PBN and the messages write them: "S", "H", "D", "C".
constexpr char upperSuitLetter(int suit) { return "SHDC"[suit]; }
// The suit a letter names, either case; -1 for any other character.
constexpr int suitOfLetter(char letter) {
  for (int suit = 0; suit < 4; ++suit)
    if (letter == "SHDC"[suit] || letter == "shdc"[suit]) return suit;
  return -1;
}
// A card's name as the report writes it, rank then suit: "as", "th", "2c".
inline std::string cardName(int card) {
  return {"23456789tjqka"[rankOfCard(card)], suitLetter(suitOfCard(card))};
}
// As PBN writes a card, suit then rank: "SA", "HT", "C2".
inline std::string pbnCardName(int card) {
  return {upperSuitLetter(suitOfCard(card)), rankLetter(rankOfCard(card))};
}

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

// A full deal's double-dummy results, as the notation writes them.
struct DealResults {
  // tricks[declarer][strain]: the declarer's tricks with the lead from the left.
  int tricks[kSeats][kStrains] = {};
  int parScore = 0;  // North-South's view
  // As the par contracts are named: "4H-NS", "4SX-EW", "5D-N".
  std::vector<std::string> parContracts;
};

}  // namespace notation
