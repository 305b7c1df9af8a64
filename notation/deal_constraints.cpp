/*
 * Builds the limits a deal must meet from arguments such as hcp:N=15-17. Each argument is sorted
 * by its colon and equals sign into a hand of cards, a balanced mark, a point range, a shape or a
 * suit length, and is merged into what earlier ones set: ranges are intersected and cards are
 * added up. The first argument refused leaves its message in the shared constraints, and later
 * ones are then skipped, so that message is the one reported.
 */
#include "notation/deal_constraints.h"

#include <cctype>

namespace notation {
namespace {

const char kForms[] =
    "N=AKQ2.K43.J92.A87, N=AK..., hcp:N=15-17, hcp:NS=25+, S:N=5+, shape:N=5332, balanced:N";

// 0..3 for N, E, S, W in either case, -1 for any other character.
int seatOf(char c) {
  const std::optional<Seat> seat = seatOfLetter(c);
  return seat ? index(*seat) : -1;
}

// A seat ("N") or a side ("NS", "SN", "EW", "WE"): who = 0..3 for a seat,
// 4 + side (0 North-South, 1 East-West) for a side.
bool parseWho(const std::string& text, int& who) {
  if (text.size() == 1) {
    who = seatOf(text[0]);
    return who >= 0;
  }
  if (text.size() != 2) return false;
  const int a = seatOf(text[0]), b = seatOf(text[1]);
  // Partners have indexes of equal parity, N and S even, E and W odd, so the low bit names the
  // side: "SN" gives 4 and "WE" gives 5. The same letter twice is no side.
  if (a < 0 || b < 0 || (a & 1) != (b & 1) || a == b) return false;
  who = 4 + (a & 1);
  return true;
}

bool parseNumber(const std::string& text, size_t& at, int& value) {
  const size_t start = at;
  value = 0;
  // At most three digits are taken, so the value can't pass 999 or overflow. A fourth digit stays
  // unread and makes the caller refuse the text.
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 3)
    value = value * 10 + (text[at++] - '0');
  return at > start;
}

// "12", "15-17", "25+"; false when it is none of these or runs past most.
bool parseRange(const std::string& text, int most, Range& range, std::string& why) {
  size_t at = 0;
  int low = 0, high = 0;
  if (!parseNumber(text, at, low)) return why = "not a count", false;
  // A single number is a range with both ends equal, and '+' or '-' then moves the high end. With
  // most 40, "12" gives 12 to 12, "15-17" gives 15 to 17 and "25+" gives 25 to 40.
  high = low;
  if (at < text.size() && text[at] == '+') {
    high = most;
    ++at;
  } else if (at < text.size() && text[at] == '-') {
    ++at;
    if (!parseNumber(text, at, high)) return why = "no count after '-'", false;
  }
  if (at != text.size()) return why = "not a count, a range a-b or a+", false;
  // The low end is tested too, since in a form like "41+" the high end is most itself and would
  // pass.
  if (low > most || high > most) return why = "above " + std::to_string(most), false;
  if (low > high) return why = "its low end is above its high end", false;
  range = {low, high};
  return true;
}

// Keeps the overlap, so the order of the arguments doesn't matter: 12 to 17 and 15 to 20 give 15
// to 17. Ranges that don't meet leave low above high.
void narrow(Range& range, const Range& by) {
  if (by.low > range.low) range.low = by.low;
  if (by.high < range.high) range.high = by.high;
}

// "AKQ2.K43.J92.A87": four suits, spades first; an empty suit gives no card
// of it, "-" says the hand has none.
bool addHand(const std::string& argument, int seat, const std::string& text,
             DealConstraints& constraints, std::string& error) {
  const std::string quoted = "\"" + argument + "\": ";
  int suit = 0;
  bool voidMark = false;
  bool voids[4] = {false, false, false, false};
  // Work goes on in a copy that is stored only at the end, so a hand refused halfway adds none of
  // its cards.
  std::array<int, 52> given = constraints.given;
  std::array<bool, 52> named{};  // by this argument: a card typed twice is a slip, not a card
  // The loop runs one step past the text and treats that step as a dot, which closes the last suit
  // like the others. Four suits therefore leave suit at 4.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '.';
    if (c == '.') {
      // A typed dot in the fourth suit would open a fifth and carry suit past the end of voids.
      // The added final dot is exempt, as it has to close that suit.
      if (i < text.size() && suit == 3)
        return error = quoted + "a hand has four suits separated by three dots", false;
      if (voidMark) voids[suit] = true;
      voidMark = false;
      ++suit;
      continue;
    }
    if (c == '-') {
      voidMark = true;
      continue;
    }
    int rank = rankOfLetter(c);
    // "10" is read as the ten, and the extra step skips its '0', which would otherwise be taken
    // for a rank of its own.
    if (c == '1' && i + 1 < text.size() && text[i + 1] == '0') rank = rankOfLetter('T'), ++i;
    if (rank < 0) return error = quoted + "'" + c + "' is not a rank", false;
    if (voidMark) return error = quoted + "a suit marked '-' holds no card", false;
    const int index = cardAt(suit, rank);
    if (named[index]) return error = quoted + pbnCardName(index) + " is given twice", false;
    named[index] = true;
    // 0 means nobody has the card yet. An earlier argument may have given it to this same seat,
    // which is accepted; only another seat's claim is an error.
    if (given[index] != 0 && given[index] != seat + 1)
      return error = quoted + pbnCardName(index) + " is given to " +
                     seatName(seatAt(given[index] - 1)) + " already",
             false;
    given[index] = seat + 1;
  }
  if (suit != 4) return error = quoted + "a hand has four suits separated by three dots", false;
  int count = 0;
  // The count includes cards from earlier arguments: ten cards and then four different ones for
  // the same seat make 14 and are refused.
  for (int value : given) count += value == seat + 1;
  if (count > 13)
    return error =
               quoted + seatName(seatAt(seat)) + " would hold " + std::to_string(count) + " cards",
           false;
  // Only a suit marked '-' is limited to length 0; one left empty puts no limit on the seat.
  for (int s = 0; s < 4; ++s)
    if (voids[s]) narrow(constraints.seats[seat].length[s], Range{0, 0});
  constraints.given = given;
  return true;
}

bool add(const std::string& argument, DealConstraints& constraints, std::string& error) {
  const std::string quoted = "\"" + argument + "\": ";
  const size_t colon = argument.find(':');
  const size_t equals = argument.find('=');
  const std::string form = colon == std::string::npos ? "" : argument.substr(0, colon);
  std::string lowerForm;
  for (char c : form) lowerForm += char(std::tolower(static_cast<unsigned char>(c)));

  if (colon == std::string::npos) {
    // A seat's cards: N=AKQ2.K43.J92.A87.
    const int seat = equals == 1 ? seatOf(argument[0]) : -1;
    if (seat < 0)
      return error = "unknown constraint \"" + argument + "\" (forms: " + kForms + ")", false;
    return addHand(argument, seat, argument.substr(2), constraints, error);
  }
  // Handled before the test for '=' because this form has none.
  if (lowerForm == "balanced" || lowerForm == "bal") {
    const std::string who = argument.substr(colon + 1);
    const int seat = who.size() == 1 ? seatOf(who[0]) : -1;
    if (seat < 0) return error = quoted + "balanced takes a seat: balanced:N", false;
    constraints.seats[seat].balanced = true;
    return true;
  }
  // An '=' ahead of the colon is refused here, as the length computed for the seat text below
  // needs the colon to come first.
  if (equals == std::string::npos || equals < colon)
    return error = "unknown constraint \"" + argument + "\" (forms: " + kForms + ")", false;
  const std::string whoText = argument.substr(colon + 1, equals - colon - 1);
  const std::string value = argument.substr(equals + 1);
  int who = -1;
  if (!parseWho(whoText, who))
    return error = quoted + "\"" + whoText + "\" is not a seat (N, E, S, W) or a side (NS, EW)",
           false;
  std::string why;
  if (lowerForm == "hcp") {
    Range range;
    // The pack holds 40 points, but 13 cards at most 37: four aces, four kings, four queens and a
    // jack, 16 + 12 + 8 + 1. So hcp:N=35+ means 35 to 37.
    if (!parseRange(value, who < 4 ? 37 : 40, range, why))
      return error = quoted + "bad range \"" + value + "\": " + why, false;
    narrow(who < 4 ? constraints.seats[who].points : constraints.sidePoints[who - 4], range);
    return true;
  }
  if (lowerForm == "shape") {
    if (who >= 4) return error = quoted + "a shape is a seat's: shape:N=5332", false;
    int total = 0;
    // Anything but a digit adds 99, which puts the total beyond 13, so one comparison covers both
    // bad characters and bad sums. The size test is still needed: "05332" also adds up to 13.
    for (char c : value) total += std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 99;
    if (value.size() != 4 || total != 13)
      return error = quoted + "a shape is four lengths adding up to 13, spades first (5332)", false;
    for (int suit = 0; suit < 4; ++suit)
      narrow(constraints.seats[who].length[suit], Range{value[suit] - '0', value[suit] - '0'});
    return true;
  }
  const int suit = form.size() == 1 ? suitOfLetter(form[0]) : -1;
  if (suit < 0)
    return error = "unknown constraint \"" + argument + "\" (forms: " + kForms + ")", false;
  Range range;
  // The limit is 13 for a side as well, since a suit has no more cards than that: S:NS=8+ means 8
  // to 13.
  if (!parseRange(value, 13, range, why))
    return error = quoted + "bad range \"" + value + "\": " + why, false;
  narrow(who < 4 ? constraints.seats[who].length[suit] : constraints.sideLength[who - 4][suit],
         range);
  return true;
}

}  // namespace

void addConstraint(const std::string& argument, DealConstraints& constraints) {
  if (!constraints.error.empty()) return;
  std::string error;
  // add changes the limits only once an argument has passed its checks, so a refused one leaves
  // nothing behind but its message.
  if (!add(argument, constraints, error)) constraints.error = error;
}

DealConstraints parseConstraints(const std::vector<std::string>& arguments) {
  DealConstraints constraints;
  for (const std::string& argument : arguments) addConstraint(argument, constraints);
  return constraints;
}

}  // namespace notation
