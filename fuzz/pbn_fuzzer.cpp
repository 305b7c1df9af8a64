// libFuzzer target over the PBN reader and writer: whatever the input, reading
// never fails hard, the games written back give the input byte for byte,
// reading it in pieces gives the same games, the results written into a
// board read back as written, and the play section reader never fails hard.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "notation/pbn.h"
#include "notation/pbn_play.h"

namespace {

// Stops the run at a broken property, naming the line that checks it.
void check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "pbn_fuzzer: the check at line %d failed\n", line);
  std::abort();
}

std::string trimmed(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(0, end);
}

bool isResultTag(const std::string& name) {
  return name == "DoubleDummyTricks" || name == "OptimumScore" || name == "OptimumResultTable";
}

// What read() makes of a board, apart from where its lines were.
void checkSameBoard(const pbn::Board& a, const pbn::Board& b) {
  check(a.error.empty() == b.error.empty(), __LINE__);
  check(a.tags.size() == b.tags.size(), __LINE__);
  for (size_t i = 0; i < a.tags.size(); ++i) {
    check(a.tags[i].name == b.tags[i].name, __LINE__);
    check(a.tags[i].value == b.tags[i].value, __LINE__);
    // A line end may be added where a game ended within a line.
    check(trimmed(a.tags[i].after) == trimmed(b.tags[i].after), __LINE__);
  }
  if (!a.error.empty()) return;
  check(a.number == b.number && a.dealer == b.dealer && a.vulnerability == b.vulnerability,
        __LINE__);
  check(a.cards == b.cards, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<pbn::Board> boards = pbn::read(text);

  // In pieces of a size taken from the input, the same games.
  {
    pbn::Reader reader;
    std::vector<pbn::Board> pieces;
    const size_t piece = size > 0 ? 1 + data[0] % 16 : 1;
    for (size_t at = 0; at < size; at += piece) {
      reader.add(text.data() + at, std::min(piece, size - at));
      for (pbn::Board board; reader.next(board);) pieces.push_back(std::move(board));
    }
    reader.finish();
    for (pbn::Board board; reader.next(board);) pieces.push_back(std::move(board));
    check(pieces.size() == boards.size(), __LINE__);
    for (size_t i = 0; i < boards.size(); ++i) checkSameBoard(boards[i], pieces[i]);
  }

  std::string plain, solved;
  std::vector<notation::DealResults> tables(boards.size());
  for (size_t i = 0; i < boards.size(); ++i) {
    const pbn::Board& board = boards[i];
    if (board.error.empty()) {
      int count[4] = {0, 0, 0, 0};
      for (int value : board.cards) {
        check(value >= 1 && value <= 4, __LINE__);
        ++count[value - 1];
      }
      for (int seat = 0; seat < 4; ++seat) check(count[seat] == 13, __LINE__);
      check(pbn::read("[Deal \"" + pbn::dealText(board.cards) + "\"]")[0].cards == board.cards,
            __LINE__);
      // Any table will do: it only has to come back as written.
      for (int declarer = 0; declarer < 4; ++declarer)
        for (int strain = 0; strain < 5; ++strain)
          tables[i].tricks[declarer][strain] = (int(i) + declarer * 5 + strain) % 14;
    }
    // The play section's reader: whatever the section, a record of at most
    // 13 tricks of cards or none, or an error.
    const std::optional<notation::PlayRecord> record = notation::readPlayRecord(board);
    if (record && record->error.empty()) {
      check(
          record->tricks.size() <= 13 && record->contract.level >= 1 && record->contract.level <= 7,
          __LINE__);
      for (const auto& trick : record->tricks)
        for (int card : trick) check(card >= -1 && card < 52, __LINE__);
    }
    tables[i].parScore = int(i) * 10 - 50;
    plain += pbn::write(board, nullptr);
    solved += pbn::write(board, board.error.empty() ? &tables[i] : nullptr);
  }

  // Only a file with no game in it loses its text.
  if (!boards.empty()) check(plain == text, __LINE__);
  const std::vector<pbn::Board> again = pbn::read(plain);
  check(again.size() == boards.size(), __LINE__);
  for (size_t i = 0; i < boards.size(); ++i) checkSameBoard(boards[i], again[i]);

  const std::vector<pbn::Board> withResults = pbn::read(solved);
  check(withResults.size() == boards.size(), __LINE__);
  for (size_t i = 0; i < boards.size(); ++i) {
    const pbn::Board& board = boards[i];
    const pbn::Board& back = withResults[i];
    if (!board.error.empty()) {
      checkSameBoard(board, back);
      continue;
    }
    check(back.error.empty() && back.cards == board.cards, __LINE__);
    size_t kept = 0;
    for (const pbn::Tag& tag : board.tags) {
      if (isResultTag(tag.name)) continue;
      check(kept < back.tags.size() && back.tags[kept].name == tag.name &&
                back.tags[kept].value == tag.value,
            __LINE__);
      ++kept;
    }
    check(back.tags.size() == kept + 3, __LINE__);
    const pbn::Tag* tricks = back.find("DoubleDummyTricks");
    check(tricks && tricks->value.size() == 20, __LINE__);
    const pbn::Tag* score = back.find("OptimumScore");
    check(score && score->value == "NS " + std::to_string(tables[i].parScore), __LINE__);
    const pbn::RecordedTricks recorded = pbn::recordedTricks(back);
    check(recorded.error.empty(), __LINE__);
    for (int declarer = 0; declarer < 4; ++declarer)
      for (int strain = 0; strain < 5; ++strain)
        check(recorded.tricks[declarer][strain] == tables[i].tricks[declarer][strain], __LINE__);
  }
  return 0;
}
