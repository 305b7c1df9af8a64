// Checks of a request body before it reaches a solver: the solvers trust
// their input, so every fault a page (or anyone else) can send is caught here.
#include "notation/request_check.h"

#include <cstdarg>
#include <cstdio>

namespace notation {
namespace {

constexpr std::size_t kBodyLength = 56;  // two skipped characters, strain, player, 52 cards
constexpr std::size_t kFirstCard = 4;

const char* const kCardValues = "card values are 0 to 8";

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  return std::string("request error: ") + message;
}

const char* name(int player) { return seatName(seatAt(player)); }
std::string card(int index) { return cardName(index); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The position's faults, or "" when it has none.
std::string check(const char* body, std::size_t length, RequestRules rules, RequestPosition& p) {
  const std::size_t available = length < kBodyLength ? length : kBodyLength;
  for (std::size_t i = 0; i < available; i++)
    if (body[i] == '\n')
      return format("line break after %zu character%s; a request needs 56 on one line", i,
                    i == 1 ? "" : "s");
  if (available < kBodyLength || (rules == RequestRules::kExact && length > kBodyLength))
    return format("the request has %zu character%s; it needs 56", length, length == 1 ? "" : "s");

  const char strain = body[2];
  if (!isDigit(strain))
    return format(
        "the strain is not a digit; strains are 0 to 4 (spades, hearts, diamonds, clubs, "
        "notrump)");
  if (strain > '4')
    return format("strain %c; strains are 0 to 4 (spades, hearts, diamonds, clubs, notrump)",
                  strain);

  const char playerDigit = body[3];
  if (!isDigit(playerDigit))
    return format(
        "the player to move is not a digit; players are 0 to 3 (North, East, South, West)");
  if (playerDigit > '3')
    return format("player to move %c; players are 0 to 3 (North, East, South, West)", playerDigit);
  const int toMove = playerDigit - '0';

  int* value = p.cards.data();
  for (int i = 0; i < kCards; i++) {
    const char c = body[kFirstCard + i];
    if (!isDigit(c)) return format("card %s has no digit value; %s", card(i).c_str(), kCardValues);
    if (c > '8') return format("card %s has value %c; %s", card(i).c_str(), c, kCardValues);
    value[i] = c - '0';
  }

  int handSize[4] = {0, 0, 0, 0};
  int tableCard[4] = {-1, -1, -1, -1};  // per player, the card index on the table
  int tableCount = 0;
  int inPlay = 0;
  for (int i = 0; i < kCards; i++) {
    if (value[i] == 0) continue;
    inPlay++;
    if (value[i] >= 5) tableCount++;
  }
  if (tableCount == 4)
    return format("the table holds a complete trick (4 cards); gather it before asking");
  if (tableCount > 4)
    return format("the table holds %d cards; at most 3 may lie on it", tableCount);

  for (int i = 0; i < kCards; i++) {
    if (value[i] >= 1 && value[i] <= 4) handSize[value[i] - 1]++;
    if (value[i] < 5) continue;
    const int player = value[i] - 5;
    if (tableCard[player] >= 0)
      return format("%s has two cards on the table, %s and %s", name(player),
                    card(tableCard[player]).c_str(), card(i).c_str());
    tableCard[player] = i;
  }

  // The table cards run from the trick's leader up to the player before the one to move.
  for (int i = 0; i < kCards; i++) {
    if (value[i] < 5) continue;
    const int player = value[i] - 5;
    const int before = (toMove - player + 4) % 4;  // 1: the player just before the one to move
    if (before >= 1 && before <= tableCount) continue;
    if (player == toMove)
      return format("table card %s is %s's, but %s is to move", card(i).c_str(), name(player),
                    name(toMove));
    // Three table cards of three players fit unless one is the player to move, so only one
    // or two table cards can leave a gap.
    const char* first = name((toMove + 4 - tableCount) % 4);
    if (tableCount == 1)
      return format("table card %s of %s is out of turn; with %s to move it must be %s's",
                    card(i).c_str(), name(player), name(toMove), first);
    return format(
        "table card %s of %s is out of turn; with %s to move the 2 table cards must be %s's and "
        "%s's",
        card(i).c_str(), name(player), name(toMove), first, name((toMove + 3) % 4));
  }

  if (handSize[toMove] == 0 && inPlay > 0)
    return format("%s is to move but holds no card", name(toMove));

  int total[4];
  for (int p = 0; p < 4; p++) total[p] = handSize[p] + (tableCard[p] >= 0 ? 1 : 0);
  if (total[0] != total[1] || total[1] != total[2] || total[2] != total[3])
    return format(
        "hands differ in size (table cards counted with their players): North %d, East %d, South "
        "%d, West %d",
        total[0], total[1], total[2], total[3]);

  if (inPlay == 0) return format("no card is in play");

  // A follower who played off the led suit must have had none of it left.
  if (rules == RequestRules::kExact && tableCount >= 2) {
    const int leader = (toMove + 4 - tableCount) % 4;
    const int led = suitOfCard(tableCard[leader]);
    for (int step = 1; step < tableCount; step++) {
      const int player = (leader + step) % 4;
      if (suitOfCard(tableCard[player]) == led) continue;
      for (int i = led * 13; i < led * 13 + 13; i++)
        if (value[i] == player + 1)
          return format("table card %s of %s revokes: %s still holds %s of the suit led (%s)",
                        card(tableCard[player]).c_str(), name(player), name(player),
                        card(i).c_str(), card(tableCard[leader]).c_str());
    }
  }
  p.strain = strainAt(strain - '0');
  p.mover = seatAt(toMove);
  return "";
}

}  // namespace

RequestPosition readRequest(const char* body, std::size_t length, RequestRules rules) {
  RequestPosition position;
  position.error = check(body, length, rules, position);
  if (!position.error.empty()) position.cards.fill(0);
  return position;
}

}  // namespace notation
