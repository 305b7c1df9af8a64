#include "notation/pbn.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

namespace pbn {
namespace {

using notation::cardAt;
using notation::rankLetter;
using notation::Seat;
using notation::seatAt;
using notation::Vulnerability;

// The tags this program writes; earlier copies in a board are dropped.
const char* const kResultTags[] = {"DoubleDummyTricks", "OptimumScore", "OptimumResultTable"};

bool isBlank(const std::string& line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Parses a tag starting at the '[' at line[at]: [Name "value"], spaces
// allowed around the parts. On success sets end to the index after ']'.
bool parseTag(const std::string& line, size_t at, Tag& tag, size_t& end) {
  size_t i = at + 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const size_t nameStart = i;
  while (i < line.size() && isNameChar(line[i])) ++i;
  if (i == nameStart) return false;
  tag.name = line.substr(nameStart, i - nameStart);
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '"') return false;
  ++i;
  tag.value.clear();
  for (;; ++i) {
    if (i >= line.size() || line[i] == '\n' || line[i] == '\r') return false;
    if (line[i] == '"') break;
    // Only \" and \\ are escapes; any other backslash stands for itself.
    if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
    tag.value += line[i];
  }
  ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != ']') return false;
  end = i + 1;
  tag.text = line.substr(at, end - at);
  return true;
}

std::string escaped(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool escape =
        c == '"' ||
        (c == '\\' && (i + 1 == value.size() || value[i + 1] == '"' || value[i + 1] == '\\'));
    if (escape) out += '\\';
    out += c;
  }
  return out;
}

int seatOf(char c) {
  const std::optional<Seat> seat = notation::seatOfLetter(c);
  return seat ? notation::index(*seat) : -1;
}

std::string seatName(int seat) { return notation::seatName(seatAt(seat)); }

// As PBN writes a card: suit letter, rank letter, "SA".
std::string cardText(int index) {
  return std::string(notation::strainName(notation::strainAt(notation::suitOfCard(index)))) +
         rankLetter(notation::rankOfCard(index));
}

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "N:hand hand hand hand", hands clockwise from the first seat, each
// "spades.hearts.diamonds.clubs"; one hand may be "-" when the other three
// give 39 cards, and it then holds the rest.
// Sets board.cards, or board.error when the text is not a deal.
void readDeal(const std::string& text, Board& board) {
  std::array<int, 52>& cards = board.cards;
  std::string& error = board.error;
  cards.fill(0);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const int first = i < text.size() ? seatOf(text[i]) : -1;
  if (first < 0 || i + 1 >= text.size() || text[i + 1] != ':')
    return void(error = "the Deal does not start with a seat and ':' (\"" + text + "\")");
  std::vector<std::string> hands;
  std::string hand;
  for (i += 2; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\t') {
      if (!hand.empty()) hands.push_back(hand);
      hand.clear();
    } else {
      hand += text[i];
    }
  }
  if (hands.size() != 4)
    return void(error = "the Deal has " + std::to_string(hands.size()) + " hands");
  int unknown = -1;
  for (int h = 0; h < 4; ++h) {
    const int seat = (first + h) % 4;
    if (hands[h] == "-") {
      if (unknown >= 0) return void(error = "the Deal leaves more than one hand unknown");
      unknown = seat;
      continue;
    }
    int suit = 0;
    for (char c : hands[h]) {
      if (c == '.') {
        if (++suit > 3) return void(error = seatName(seat) + " has more than four suits");
        continue;
      }
      const int rank = notation::rankOfLetter(c);
      if (rank < 0) return void(error = seatName(seat) + "'s hand has '" + c + "', not a rank");
      const int index = cardAt(suit, rank);
      if (cards[index] != 0) return void(error = "the card " + cardText(index) + " is dealt twice");
      cards[index] = seat + 1;
    }
    if (suit != 3)
      return void(error = seatName(seat) + "'s hand has " + std::to_string(suit + 1) +
                          " suits, not four");
  }
  int count[4] = {0, 0, 0, 0}, total = 0;
  for (int value : cards)
    if (value != 0) ++count[value - 1], ++total;
  if (unknown >= 0 && total == 39) {
    for (int& value : cards)
      if (value == 0) value = unknown + 1;
    count[unknown] = 13;
    total = 52;
  }
  for (int seat = 0; seat < 4; ++seat) {
    if (count[seat] == 13) continue;
    error = "the deal has " + std::to_string(total) + " cards (" + seatName(seat) + " holds " +
            std::to_string(count[seat]) + ")";
    return;
  }
}

std::optional<Vulnerability> vulnerabilityOf(const std::string& value) {
  const std::string v = lower(value);
  if (v == "none" || v == "love" || v == "-") return Vulnerability::kNone;
  if (v == "ns") return Vulnerability::kNorthSouth;
  if (v == "ew") return Vulnerability::kEastWest;
  if (v == "all" || v == "both") return Vulnerability::kAll;
  return std::nullopt;
}

// Fills in what the Board, Dealer, Vulnerable and Deal tags say. previous
// holds the last value of each of these tags in the games before, for "#".
void interpret(Board& board, std::map<std::string, std::string>& previous) {
  std::map<std::string, std::string> values;
  for (const Tag& tag : board.tags) {
    // Only the tags read here; any other tag's "#" is passed on as it is.
    if (tag.name != "Board" && tag.name != "Dealer" && tag.name != "Vulnerable" &&
        tag.name != "Deal")
      continue;
    std::string value = tag.value;
    if (value == "#") {
      const auto it = previous.find(tag.name);
      if (it == previous.end()) {
        if (board.error.empty())
          board.error = "the " + tag.name + " tag says \"#\" but no game before has one";
        continue;
      }
      value = it->second;
    }
    values[tag.name] = value;
    previous[tag.name] = value;
  }
  auto value = [&](const char* name, std::string& out) {
    const auto it = values.find(name);
    if (it == values.end() || it->second.empty() || it->second == "?") return false;
    out = it->second;
    return true;
  };
  value("Board", board.number);
  if (!board.error.empty()) return;
  std::string text;
  if (value("Dealer", text)) {
    const std::optional<Seat> dealer =
        text.size() == 1 ? notation::seatOfLetter(text[0]) : std::nullopt;
    if (!dealer) {
      board.error = "bad Dealer \"" + text + "\" (N, E, S or W)";
      return;
    }
    board.dealer = *dealer;
  }
  if (value("Vulnerable", text)) {
    const std::optional<Vulnerability> vulnerability = vulnerabilityOf(text);
    if (!vulnerability) {
      board.error = "bad Vulnerable \"" + text + "\" (None, NS, EW or All)";
      return;
    }
    board.vulnerability = *vulnerability;
  }
  if (!value("Deal", text)) {
    board.error = "no Deal tag";
    return;
  }
  readDeal(text, board);
}

}  // namespace

const Tag* Board::find(const std::string& name) const {
  for (const Tag& tag : tags)
    if (tag.name == name) return &tag;
  return nullptr;
}

std::string dealText(const std::array<int, 52>& cards) {
  std::string text = "N:";
  for (int seat = 0; seat < 4; ++seat) {
    if (seat > 0) text += ' ';
    for (int suit = 0; suit < 4; ++suit) {
      if (suit > 0) text += '.';
      for (int rank = 12; rank >= 0; --rank)
        if (cards[cardAt(suit, rank)] == seat + 1) text += rankLetter(rank);
    }
  }
  return text;
}

std::vector<Board> read(const std::string& text) {
  std::vector<Board> boards;
  Board current;
  bool inBrace = false;
  int lineNumber = 0;
  auto sink = [&]() -> std::string& {
    return current.tags.empty() ? current.before : current.tags.back().after;
  };
  auto finish = [&]() {
    current.game = int(boards.size()) + 1;
    boards.push_back(std::move(current));
    current = Board();
  };

  size_t start = 0;
  // A byte order mark is kept as it is but does not hide a % line after it.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    current.before = text.substr(0, 3);
    start = 3;
  }
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    stop = stop == std::string::npos ? text.size() : stop + 1;
    const std::string line = text.substr(start, stop - start);
    start = stop;
    ++lineNumber;

    if (!inBrace && isBlank(line)) {
      if (current.tags.empty())
        current.before += line;
      else
        finish();
      continue;
    }
    if (!inBrace && line[0] == '%') {  // an escape line, kept as it is
      sink() += line;
      continue;
    }
    size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (inBrace) {
        const size_t close = line.find('}', i);
        const size_t end = close == std::string::npos ? line.size() : close + 1;
        sink() += line.substr(i, end - i);
        inBrace = close == std::string::npos;
        i = end;
      } else if (c == '{') {
        inBrace = true;
        sink() += c;
        ++i;
      } else if (c == ';') {
        sink() += line.substr(i);
        i = line.size();
      } else if (c == '[') {
        Tag tag;
        size_t end = 0;
        if (!parseTag(line, i, tag, end)) {
          if (current.error.empty())
            current.error = "line " + std::to_string(lineNumber) + ": a malformed tag";
          sink() += line.substr(i);
          i = line.size();
          continue;
        }
        if (current.find(tag.name)) finish();
        current.tags.push_back(std::move(tag));
        i = end;
      } else {
        sink() += c;
        ++i;
      }
    }
  }
  if (!current.tags.empty()) {
    // Tags written after it would vanish into the comment.
    if (inBrace && current.error.empty()) current.error = "a { comment is not closed";
    finish();
  }

  std::map<std::string, std::string> previous;
  for (Board& board : boards) interpret(board, previous);
  return boards;
}

std::string write(const Board& board, const notation::DealResults* results) {
  std::string out = board.before;
  for (const Tag& tag : board.tags) {
    bool replaced = false;
    for (const char* name : kResultTags) replaced = replaced || (results && tag.name == name);
    if (replaced) continue;
    out += (tag.text.empty() ? "[" + tag.name + " \"" + escaped(tag.value) + "\"]" : tag.text) +
           tag.after;
  }
  // End on a line end; a last line of only spaces would become a blank line
  // and end the game before the tags below.
  if (!out.empty() && out.back() != '\n') {
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\r'))
      out.pop_back();
    if (!out.empty() && out.back() != '\n') out += '\n';
  }
  if (results) {
    // Per declarer N, E, S, W the tricks at NT, S, H, D, C, one hex digit each.
    static const int kOrder[5] = {4, 0, 1, 2, 3};
    std::string digits;
    for (int declarer = 0; declarer < 4; ++declarer)
      for (int strain : kOrder) digits += "0123456789abcd"[results->tricks[declarer][strain]];
    out += "[DoubleDummyTricks \"" + digits + "\"]\n";
    out += "[OptimumScore \"NS " + std::to_string(results->parScore) + "\"]\n";
    out += "[OptimumResultTable \"Declarer;Denomination\\2R;Result\\2R\"]\n";
    for (int declarer = 0; declarer < 4; ++declarer) {
      for (int strain : kOrder) {
        char row[16];
        std::snprintf(row, sizeof row, "%c %2s %2d\n", notation::seatLetter(seatAt(declarer)),
                      notation::strainName(notation::strainAt(strain)),
                      results->tricks[declarer][strain]);
        out += row;
      }
    }
  }
  return out;
}

}  // namespace pbn
