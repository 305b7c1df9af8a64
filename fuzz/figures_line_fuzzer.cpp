// libFuzzer target over ddsolve figures' input: every line either reads as a
// position or gets the request check's message; positions small enough to
// solve at once are solved by the engine, whose answer must hang together.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddsolve/figures_input.h"
#include "engine/engine.h"

namespace {

#define check(condition)                                                                 \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "figures_line_fuzzer: %s (line %d)\n", #condition, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

engine::Solver& solver() {
  static engine::Solver s(std::size_t(1) << 20);
  return s;
}

void oneLine(const std::string& line, std::size_t length) {
  check(line.size() == std::min(length, LineReader::kKept));
  check(line.find_first_of("\r\n") == std::string::npos);
  const notation::RequestPosition position = readPositionLine(line, length);
  if (!position.error.empty()) {
    check(position.error.compare(0, 15, "request error: ") == 0);
    check(position.error.find('\n') == std::string::npos);
    return;
  }
  check(length == 56);
  const int* cards = position.cards.data();
  const int strain = notation::index(position.strain);
  const int mover = notation::index(position.mover);
  check(strain >= 0 && strain <= 4 && mover >= 0 && mover <= 3);
  int held = 0;
  for (int i = 0; i < 52; i++) held += cards[i] == mover + 1;
  if (held > 4) return;  // a full search takes too long for a fuzzer's pace
  const engine::Figures f = solver().figures(cards, position.strain, position.mover);
  check(!f.stopped);
  check(f.ns + f.ew == held);
  const int moverTricks = mover % 2 == 0 ? f.ns : f.ew;
  check(f.best >= 0 && f.best < 52 && cards[f.best] == mover + 1);
  check(f.cardValue[f.best] == moverTricks);
  for (int i = 0; i < 52; i++) {
    check(f.cardValue[i] <= moverTricks);
    if (f.cardValue[i] >= 0) check(cards[i] == mover + 1);
  }
  check(solver().tricks(cards, position.strain, position.mover) == moverTricks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Through the same line reader as standard input, so that its line ends are fuzzed too.
  std::vector<char> text(data, data + size);
  text.push_back('\0');  // fmemopen wants at least one byte
  std::FILE* in = fmemopen(text.data(), size, "r");
  if (!in) std::abort();
  LineReader reader(in);
  std::string line;
  for (std::size_t length; reader.next(&line, &length);) oneLine(line, length);
  std::fclose(in);
  return 0;
}
