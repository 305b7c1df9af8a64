// libFuzzer target over ddsolve figures' input: every line either reads as a
// position or gets the request check's message; positions small enough to
// solve at once are solved by the engine, whose answer must hang together.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

void oneLine(const char* line, std::size_t length) {
  PositionLine p;
  std::string error;
  if (!readPositionLine(line, length, &p, &error)) {
    check(error.compare(0, 15, "request error: ") == 0);
    return;
  }
  check(p.strain >= 0 && p.strain <= 4 && p.mover >= 0 && p.mover <= 3);
  int held = 0;
  for (int v : p.cards) held += v == p.mover + 1;
  if (held > 4) return;  // a full search takes too long for a fuzzer's pace
  const engine::Figures f = solver().figures(p.cards, p.strain, p.mover);
  check(!f.stopped);
  check(f.ns + f.ew == held);
  const int moverTricks = p.mover % 2 == 0 ? f.ns : f.ew;
  check(f.best >= 0 && f.best < 52 && p.cards[f.best] == p.mover + 1);
  check(f.cardValue[f.best] == moverTricks);
  for (int i = 0; i < 52; i++) {
    check(f.cardValue[i] <= moverTricks);
    if (f.cardValue[i] >= 0) check(p.cards[i] == p.mover + 1);
  }
  check(solver().tricks(p.cards, p.strain, p.mover) == moverTricks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; i++)
    if (i == size || text[i] == '\n') {
      if (i > start || i < size) oneLine(text + start, i - start);
      start = i + 1;
    }
  return 0;
}
