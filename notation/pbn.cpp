#include "notation/pbn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "notation/contract_text.h"

namespace pbn {
namespace {

using notation::cardAt;
using notation::rankLetter;
using notation::Seat;
using notation::seatAt;
using notation::Vulnerability;

// The tags this program writes; earlier copies in a board are dropped.
const char* const kResultTags[] = {"DoubleDummyTricks", "OptimumScore", "OptimumResultTable"};

// The tags that describe a game once: one seen again in a game without a
// blank line before it starts the next game. Any other tag (Note, a
// program's own) may come several times in one game.
const char* const kRoster[] = {"Event",   "Site",     "Date",     "Round",  "Board",      "West",
                               "North",   "East",     "South",    "Dealer", "Vulnerable", "Deal",
                               "Scoring", "Declarer", "Contract", "Result"};

int rosterIndex(const std::string& name) {
  for (int i = 0; i < int(sizeof kRoster / sizeof kRoster[0]); ++i)
    if (name == kRoster[i]) return i;
  return -1;
}

// Declarers as DoubleDummyTricks and OptimumResultTable list them: N, S, E, W.
const int kDeclarerOrder[4] = {0, 2, 1, 3};
// Strains as they list them: NT, S, H, D, C.
const int kStrainOrder[5] = {4, 0, 1, 2, 3};

std::string trimmed(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start);
}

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
      if (cards[index] != 0)
        return void(error = "the card " + notation::pbnCardName(index) + " is dealt twice");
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

// Fills in what the Board, Dealer, Vulnerable and Deal tags say. previous
// holds the last value of each of these tags in the games before, for "#".
void interpret(Board& board, std::map<std::string, std::string>& previous) {
  std::map<std::string, std::string> values;
  for (const Tag& tag : board.tags) {
    // Only the tags read here; any other tag's "#" is passed on as it is.
    if (tag.name != "Board" && tag.name != "Dealer" && tag.name != "Vulnerable" &&
        tag.name != "Deal")
      continue;
    std::string value = trimmed(tag.value);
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
    if (!notation::parseVulnerability(text, board.vulnerability)) {
      board.error = "bad Vulnerable \"" + text + "\" (None, NS, EW or All)";
      return;
    }
  }
  if (!value("Deal", text)) {
    const auto it = values.find("Deal");
    board.error = it == values.end()   ? "no Deal tag"
                  : it->second.empty() ? "the Deal tag is empty"
                                       : "the Deal tag says \"?\": the deal is not known";
    return;
  }
  readDeal(text, board);
}

// What is kept of the text after a result tag that is replaced: its
// comments (braces and ';'), each with the spaces and the line end after
// it; the old values and '%' lines go (a '%' line only holds at a line's
// start, which the text it is moved to need not give it). A brace inside an
// old value or a '%' line is no comment: kept, it would open one that
// swallows the games after.
std::string commentsOf(const std::string& after) {
  std::string kept;
  size_t i = 0;
  while (i < after.size()) {
    size_t end;
    const bool lineStart = i > 0 && after[i - 1] == '\n';
    if (after[i] == '"') {
      const size_t close = after.find('"', i + 1);
      i = close == std::string::npos ? after.size() : close + 1;
      continue;
    } else if (after[i] == '%' && lineStart) {
      i = std::min(after.find('\n', i), after.size());
      continue;
    } else if (after[i] == '{') {
      const size_t close = after.find('}', i);
      end = close == std::string::npos ? after.size() : close + 1;
    } else if (after[i] == ';') {
      end = std::min(after.find('\n', i), after.size());
    } else {
      ++i;
      continue;
    }
    while (end < after.size() && (after[end] == ' ' || after[end] == '\t' || after[end] == '\r'))
      ++end;
    if (end < after.size() && after[end] == '\n') ++end;
    kept += after.substr(i, end - i);
    i = end;
  }
  return kept;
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

void Reader::add(const char* text, std::size_t size) {
  if (skipping_) {
    const char* end = static_cast<const char*>(std::memchr(text, '\n', size));
    if (end == nullptr) return;
    skipping_ = false;
    size -= std::size_t(end + 1 - text);
    text = end + 1;
  }
  // Only the new text can hold a line end: the old part of partial_ has none.
  std::size_t from = 0, scan = partial_.size();
  partial_.append(text, size);
  if (!started_) {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // Not known yet whether the text starts with a byte order mark.
    if (partial_.size() < 3 && kMark.compare(0, partial_.size(), partial_) == 0) return;
    started_ = true;
    // A byte order mark is kept as it is but does not hide a % line after it.
    if (partial_.compare(0, 3, kMark) == 0) {
      current_.before = kMark;
      partial_.erase(0, 3);
    }
    scan = 0;
  }
  for (std::size_t stop; (stop = partial_.find('\n', std::max(from, scan))) != std::string::npos;
       from = stop + 1) {
    if (stop + 1 - from > kLongestLine)
      tooLong();
    else
      line(partial_.substr(from, stop + 1 - from));
  }
  partial_.erase(0, from);
  if (partial_.size() > kLongestLine) {
    tooLong();
    partial_.clear();
    skipping_ = true;
  }
}

void Reader::tooLong() {
  ++lineNumber_;
  if (current_.error.empty())
    current_.error = "line " + std::to_string(lineNumber_) + ": longer than " +
                     std::to_string(kLongestLine >> 20) + " MiB, not a PBN line";
}

void Reader::finish() {
  if (finished_) return;
  started_ = true;
  if (!partial_.empty()) line(partial_);
  partial_.clear();
  finished_ = true;
  if (!current_.tags.empty() || !current_.error.empty()) {
    // Tags written after it would vanish into the comment.
    if (inBrace_ && current_.error.empty()) current_.error = "a { comment is not closed";
    endGame();
  } else if (!done_.empty()) {
    // The rest of the file after the last game stays with it.
    done_.back().end += current_.before;
  }
}

bool Reader::next(Board& board) {
  // The last complete game waits, unless the text has ended, for what
  // follows it: the rest of the file belongs to it.
  if (done_.empty() ||
      (done_.size() == 1 && !finished_ && current_.tags.empty() && current_.error.empty()))
    return false;
  board = std::move(done_.front());
  done_.pop_front();
  return true;
}

void Reader::endGame() {
  current_.game = ++games_;
  interpret(current_, previous_);
  done_.push_back(std::move(current_));
  current_ = Board();
  rosterSeen_ = 0;
}

void Reader::line(const std::string& line) {
  ++lineNumber_;
  const bool inGame = !current_.tags.empty() || !current_.error.empty();
  auto sink = [&]() -> std::string& {
    return current_.tags.empty() ? current_.before : current_.tags.back().after;
  };
  if (!inBrace_ && isBlank(line)) {
    if (!inGame) {
      current_.before += line;
      return;
    }
    current_.end = line;
    endGame();
    return;
  }
  if (!inBrace_ && line[0] == '%') {  // an escape line, kept as it is
    sink() += line;
    return;
  }
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (inBrace_) {
      const size_t close = line.find('}', i);
      const size_t end = close == std::string::npos ? line.size() : close + 1;
      sink() += line.substr(i, end - i);
      inBrace_ = close == std::string::npos;
      i = end;
    } else if (c == '{') {
      inBrace_ = true;
      sink() += c;
      ++i;
    } else if (c == ';') {
      sink() += line.substr(i);
      i = line.size();
    } else if (c == '[') {
      Tag tag;
      size_t end = 0;
      if (!parseTag(line, i, tag, end)) {
        if (current_.error.empty())
          current_.error = "line " + std::to_string(lineNumber_) + ": a malformed tag";
        sink() += line.substr(i);
        i = line.size();
        continue;
      }
      const int roster = rosterIndex(tag.name);
      if (roster >= 0 && (rosterSeen_ >> roster & 1)) endGame();
      if (roster >= 0) rosterSeen_ |= 1u << roster;
      if (current_.tags.empty() && line.size() >= 2 && line[line.size() - 2] == '\r')
        current_.lineEnd = "\r\n";
      current_.tags.push_back(std::move(tag));
      i = end;
    } else {
      sink() += c;
      ++i;
    }
  }
}

std::vector<Board> read(const std::string& text) {
  Reader reader;
  reader.add(text.data(), text.size());
  reader.finish();
  std::vector<Board> boards;
  for (Board board; reader.next(board);) boards.push_back(std::move(board));
  return boards;
}

std::string write(const Board& board, const notation::DealResults* results) {
  std::string out = board.before;
  for (const Tag& tag : board.tags) {
    bool replaced = false;
    for (const char* name : kResultTags) replaced = replaced || (results && tag.name == name);
    if (replaced) {
      out += commentsOf(tag.after);
      continue;
    }
    out += (tag.text.empty() ? "[" + tag.name + " \"" + escaped(tag.value) + "\"]" : tag.text) +
           tag.after;
  }
  if (results) {
    const std::string& eol = board.lineEnd;
    // End on a line end; a last line of only spaces would become a blank
    // line and end the game before the tags below.
    if (!out.empty() && out.back() != '\n') {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\r'))
        out.pop_back();
      if (!out.empty() && out.back() != '\n') out += eol;
    }
    // Per declarer N, S, E, W the tricks at NT, S, H, D, C, one hex digit each.
    std::string digits;
    for (int declarer : kDeclarerOrder)
      for (int strain : kStrainOrder) digits += "0123456789abcd"[results->tricks[declarer][strain]];
    out += "[DoubleDummyTricks \"" + digits + "\"]" + eol;
    out += "[OptimumScore \"NS " + std::to_string(results->parScore) + "\"]" + eol;
    out += "[OptimumResultTable \"Declarer;Denomination\\2R;Result\\2R\"]" + eol;
    for (int declarer : kDeclarerOrder) {
      for (int strain : kStrainOrder) {
        char row[16];
        std::snprintf(row, sizeof row, "%c %2s %2d", notation::seatLetter(seatAt(declarer)),
                      notation::strainName(notation::strainAt(strain)),
                      results->tricks[declarer][strain]);
        out += row + eol;
      }
    }
  }
  return out + board.end;
}

RecordedTricks recordedTricks(const Board& board) {
  RecordedTricks recorded;
  const Tag* tag = board.find("DoubleDummyTricks");
  if (!tag) return recorded.error = "no DoubleDummyTricks tag", recorded;
  const std::string digits = lower(trimmed(tag->value));
  int values[20];
  bool valid = digits.size() == 20;
  for (size_t i = 0; valid && i < 20; ++i) {
    const char c = digits[i];
    values[i] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'd' ? c - 'a' + 10 : -1;
    valid = values[i] >= 0;
  }
  if (!valid)
    return recorded.error =
               "DoubleDummyTricks \"" + tag->value + "\" is not 20 hex digits of 0 to 13 tricks",
           recorded;

  // The rows of an OptimumResultTable ("N NT 9"), where the board has one.
  int rows[4][5];
  for (auto& row : rows)
    for (int& tricks : row) tricks = -1;
  bool haveRows = false;
  if (const Tag* table = board.find("OptimumResultTable")) {
    size_t start = 0;
    const std::string& text = table->after;
    while (start < text.size()) {
      size_t stop = text.find('\n', start);
      if (stop == std::string::npos) stop = text.size();
      char seat = 0, strain[3] = {};
      int tricks = -1;
      if (std::sscanf(text.substr(start, stop - start).c_str(), " %c %2s %d", &seat, strain,
                      &tricks) == 3) {
        const std::optional<Seat> declarer = notation::seatOfLetter(seat);
        const std::string name = lower(strain);
        const int column = name == "nt" || name == "n" ? 4
                           : name == "s"               ? 0
                           : name == "h"               ? 1
                           : name == "d"               ? 2
                           : name == "c"               ? 3
                                                       : -1;
        if (declarer && column >= 0 && tricks >= 0 && tricks <= 13) {
          rows[notation::index(*declarer)][column] = tricks;
          haveRows = true;
        }
      }
      start = stop + 1;
    }
  }
  // Does the order given agree with every row there is?
  auto fill = [&](const int order[4], int tricks[4][5]) {
    bool agrees = true;
    for (int d = 0; d < 4; ++d)
      for (int s = 0; s < 5; ++s) {
        const int value = values[d * 5 + s];
        tricks[order[d]][kStrainOrder[s]] = value;
        const int row = rows[order[d]][kStrainOrder[s]];
        agrees = agrees && (row < 0 || row == value);
      }
    return agrees;
  };
  static const int kOldOrder[4] = {0, 1, 2, 3};
  int old[4][5];
  if (!fill(kDeclarerOrder, recorded.tricks) && haveRows && fill(kOldOrder, old))
    for (int d = 0; d < 4; ++d)
      for (int s = 0; s < 5; ++s) recorded.tricks[d][s] = old[d][s];
  return recorded;
}

std::string fileSeparator(const std::string& written, const std::string& lineEnd) {
  size_t end = written.size();
  if (end == 0 || written[end - 1] != '\n') return lineEnd + lineEnd;
  --end;  // the last line end
  size_t start = end;
  while (start > 0 && written[start - 1] != '\n') --start;
  for (size_t i = start; i < end; ++i)
    if (written[i] != ' ' && written[i] != '\t' && written[i] != '\r') return lineEnd;
  return start > 0 ? "" : lineEnd;
}

}  // namespace pbn
