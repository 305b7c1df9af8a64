// Checks of a request body before it reaches the solver: the solver trusts
// its input, so every fault a page (or anyone else) can send is caught here.
#include "notation/request_check.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kBodyLength = 56;  // two skipped characters, strain, player, 52 cards
constexpr int kFirstCard = 4;

const char* const kPlayerNames[4] = {"North", "East", "South", "West"};
const char* const kCardValues = "card values are 0 to 8";

// Card names as the report writes them: rank letter, suit letter.
struct CardName {
  char text[3];
  explicit CardName(int index) {
    text[0] = "akqjt98765432"[index % 13];
    text[1] = "shdc"[index / 13];
    text[2] = '\0';
  }
};

bool refuse(char* message, size_t messageSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

bool refuse(char* message, size_t messageSize, const char* format, ...) {
  if (messageSize > 0) {
    va_list args;
    va_start(args, format);
    vsnprintf(message, messageSize, format, args);
    va_end(args);
  }
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool checkRequest(const char* body, int n, char* message, size_t messageSize) {
  // Only the first 56 characters matter; anything after them is ignored unread.
  const int available = n < 0 ? 0 : (n < kBodyLength ? n : kBodyLength);
  for (int i = 0; i < available; i++)
    if (body[i] == '\n')
      return refuse(message, messageSize,
                    "request error: line break after %d characters; a request needs 56 on one line",
                    i);
  if (available < kBodyLength)
    return refuse(message, messageSize, "request error: the request has %d characters; it needs 56",
                  available);

  const char strain = body[2];
  if (!isDigit(strain))
    return refuse(message, messageSize,
                  "request error: the strain is not a digit; strains are 0 to 4 (spades, hearts, "
                  "diamonds, clubs, notrump)");
  if (strain > '4')
    return refuse(message, messageSize,
                  "request error: strain %c; strains are 0 to 4 (spades, hearts, diamonds, clubs, "
                  "notrump)",
                  strain);

  const char playerDigit = body[3];
  if (!isDigit(playerDigit))
    return refuse(message, messageSize,
                  "request error: the player to move is not a digit; players are 0 to 3 (North, "
                  "East, South, West)");
  if (playerDigit > '3')
    return refuse(message, messageSize,
                  "request error: player to move %c; players are 0 to 3 (North, East, South, West)",
                  playerDigit);
  const int toMove = playerDigit - '0';

  int value[52];
  for (int i = 0; i < 52; i++) {
    const char c = body[kFirstCard + i];
    if (!isDigit(c))
      return refuse(message, messageSize, "request error: card %s has no digit value; %s",
                    CardName(i).text, kCardValues);
    if (c > '8')
      return refuse(message, messageSize, "request error: card %s has value %c; %s",
                    CardName(i).text, c, kCardValues);
    value[i] = c - '0';
  }

  int handSize[4] = {0, 0, 0, 0};
  int tableCard[4] = {-1, -1, -1, -1};  // per player, the card index on the table
  int tableCount = 0;
  int inPlay = 0;
  for (int i = 0; i < 52; i++) {
    if (value[i] == 0) continue;
    inPlay++;
    if (value[i] >= 5) tableCount++;
  }
  if (tableCount == 4)
    return refuse(message, messageSize,
                  "request error: the table holds a complete trick (4 cards); gather it before "
                  "asking");
  if (tableCount > 4)
    return refuse(message, messageSize,
                  "request error: the table holds %d cards; at most 3 may lie on it", tableCount);

  for (int i = 0; i < 52; i++) {
    if (value[i] >= 1 && value[i] <= 4) handSize[value[i] - 1]++;
    if (value[i] < 5) continue;
    const int player = value[i] - 5;
    if (tableCard[player] >= 0)
      return refuse(message, messageSize, "request error: %s has two cards on the table, %s and %s",
                    kPlayerNames[player], CardName(tableCard[player]).text, CardName(i).text);
    tableCard[player] = i;
  }

  // The table cards run from the trick's leader up to the player before the one to move.
  for (int i = 0; i < 52; i++) {
    if (value[i] < 5) continue;
    const int player = value[i] - 5;
    const int before = (toMove - player + 4) % 4;  // 1: the player just before the one to move
    if (before >= 1 && before <= tableCount) continue;
    if (player == toMove)
      return refuse(message, messageSize, "request error: table card %s is %s's, but %s is to move",
                    CardName(i).text, kPlayerNames[player], kPlayerNames[toMove]);
    // Three table cards of three players fit unless one is the player to move, so only one
    // or two table cards can leave a gap.
    const char* first = kPlayerNames[(toMove + 4 - tableCount) % 4];
    if (tableCount == 1)
      return refuse(message, messageSize,
                    "request error: table card %s of %s is out of turn; with %s to move it must "
                    "be %s's",
                    CardName(i).text, kPlayerNames[player], kPlayerNames[toMove], first);
    return refuse(message, messageSize,
                  "request error: table card %s of %s is out of turn; with %s to move the 2 table "
                  "cards must be %s's and %s's",
                  CardName(i).text, kPlayerNames[player], kPlayerNames[toMove], first,
                  kPlayerNames[(toMove + 3) % 4]);
  }

  if (handSize[toMove] == 0 && inPlay > 0)
    return refuse(message, messageSize, "request error: %s is to move but holds no card",
                  kPlayerNames[toMove]);

  int total[4];
  for (int p = 0; p < 4; p++) total[p] = handSize[p] + (tableCard[p] >= 0 ? 1 : 0);
  if (total[0] != total[1] || total[1] != total[2] || total[2] != total[3])
    return refuse(message, messageSize,
                  "request error: hands differ in size (table cards counted with their players): "
                  "North %d, East %d, South %d, West %d",
                  total[0], total[1], total[2], total[3]);

  if (inPlay == 0) return refuse(message, messageSize, "request error: no card is in play");
  return true;
}
