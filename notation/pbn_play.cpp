/*
 * Turns a parsed PBN board's Contract, Declarer and Play tags into a PlayRecord. The tags are
 * checked first, and the text after the Play tag is read only once all three are good. That text
 * is handled in two passes: one strips comments but keeps line ends, the next splits each line
 * into tokens and makes a trick of it. The first failure puts its message in the record's error
 * and returns at once, so tricks read before it may still be there.
 */
#include "notation/pbn_play.h"

#include <cctype>

namespace notation {
namespace {

// A seat tag's value: one letter, either case.
std::optional<Seat> seatOf(const std::string& text) {
  if (text.size() != 1) return std::nullopt;
  return seatOfLetter(text[0]);
}

// "SA", "hT", "D10": suit letter then rank; -1 for anything else.
int cardOf(const std::string& token) {
  if (token.size() < 2) return -1;
  const int suit = suitOfLetter(token[0]);
  const std::string rankText = token.substr(1);
  // "D10" leaves "10" after the suit letter and gets the same rank as "DT"; any other rank text
  // must be one character.
  const int rank = rankText == "10"       ? rankOfLetter('T')
                   : rankText.size() == 1 ? rankOfLetter(rankText[0])
                                          : -1;
  return suit < 0 || rank < 0 ? -1 : cardAt(suit, rank);
}

// The contract tag: "4H", "3NTX", "6SXX"; "Pass" and the like are no contract to play.
bool readContract(const std::string& value, Contract& contract, std::string& error) {
  std::string text;
  for (char c : value)
    if (c != ' ') text += char(std::toupper(static_cast<unsigned char>(c)));
  // "3nt x" goes in as "3NTX-N". The North added here is never copied out below; the caller sets
  // the declarer from its own tag.
  const ParsedContract read = parseContract(text + "-N", false);
  if (!read.error.empty() || text.empty()) {
    error = "the Contract tag \"" + value + "\" is not a contract to play";
    return false;
  }
  contract.level = read.contract.level;
  contract.strain = read.contract.strain;
  contract.doubling = read.contract.doubling;
  return true;
}

}  // namespace

std::optional<PlayRecord> readPlayRecord(const pbn::Board& board) {
  const pbn::Tag* play = board.find("Play");
  if (play == nullptr) return std::nullopt;
  PlayRecord record;
  // A reference into the record, so whatever is assigned to it, also by readContract, leaves with
  // the returned record.
  std::string& error = record.error;
  const pbn::Tag* contract = board.find("Contract");
  const pbn::Tag* declarer = board.find("Declarer");
  if (contract == nullptr || declarer == nullptr) {
    error = "the game has a Play section but no Contract or Declarer tag";
    return record;
  }
  if (!readContract(contract->value, record.contract, error)) return record;
  const std::optional<Seat> declarerSeat = seatOf(declarer->value);
  if (!declarerSeat) {
    error = "the Declarer tag \"" + declarer->value + "\" is not a seat";
    return record;
  }
  record.contract.declarer = Declarer(*declarerSeat);
  const std::optional<Seat> leader = seatOf(play->value);
  if (!leader) {
    error = "the Play tag \"" + play->value + "\" is not a seat";
    return record;
  }
  record.leader = *leader;

  // Comments out first ({...} over any lines, ; to the line's end), keeping
  // the line ends; then tokens line by line, a line with cards a trick.
  std::string text;
  const std::string& raw = play->after;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '{') {
      while (i < raw.size() && raw[i] != '}') {
        // Line ends inside a comment still count: without them, cards after a comment that spans
        // lines would join the trick before it.
        if (raw[i] == '\n') text += '\n';
        ++i;
      }
      // Keeps "SA{x}SK" two tokens.
      text += ' ';
    } else if (raw[i] == ';') {
      while (i + 1 < raw.size() && raw[i + 1] != '\n') ++i;
    } else {
      text += raw[i] == '\t' || raw[i] == '\r' ? ' ' : raw[i];
    }
  }
  size_t at = 0;
  bool finished = false;
  while (at < text.size() && !finished) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    std::array<int, 4> trick{-1, -1, -1, -1};
    int column = 0;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == ' ') {
        ++i;
        continue;
      }
      const size_t stop = line.find(' ', i) == std::string::npos ? line.size() : line.find(' ', i);
      std::string token = line.substr(i, stop - i);
      i = stop;
      if (token == "*") {
        // Ends the outer loop too, but cards already read on this line are still stored as a
        // trick.
        finished = true;
        break;
      }
      if (token[0] == '=' || token[0] == '$') continue;  // notes and NAGs
      while (!token.empty() && (token.back() == '!' || token.back() == '?')) token.pop_back();
      // A "!" or "?" standing apart from its card is used up here and takes no column.
      if (token.empty()) continue;
      const std::string where = "trick " + std::to_string(record.tricks.size() + 1) + ": ";
      if (column >= 4) {
        error = where + "more than four cards";
        return record;
      }
      const int card = token == "-" ? -1 : cardOf(token);
      if (card < 0 && token != "-") {
        error = where + "\"" + token + "\" is not a card";
        return record;
      }
      // Columns start from the Play tag's seat on each line, whoever won the trick before. "-"
      // uses up its column, so later cards keep their seats.
      trick[index(nextSeat(*leader, column++))] = card;
    }
    // Blank lines and lines of notes alone are no trick, even after the thirteenth; "- - - -" is
    // one.
    if (column == 0) continue;
    if (record.tricks.size() == 13) {
      error = "the Play section has more than 13 tricks";
      return record;
    }
    record.tricks.push_back(trick);
  }
  return record;
}

}  // namespace notation
