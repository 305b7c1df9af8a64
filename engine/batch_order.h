// The order in which a batch of 4x5 tables is handed out to threads, one
// strain of a board at a time.
#pragma once

#include <algorithm>
#include <cstddef>

namespace engine {

struct ColumnWork {
  std::size_t board;  // index into the batch
  int strain;         // 0-3 spades to clubs, 4 notrump
};

// Four boards a thread in a window: enough to keep the threads busy, few
// enough to write the boards soon.
inline std::size_t batchWindow(std::size_t threads) {
  return 4 * std::max<std::size_t>(threads, 1);
}

// The i-th column to solve (0 <= i < 5 * boards). Boards go in windows of
// window boards, in file order, so that results can be written as they come;
// within a window every notrump column comes first: notrump takes about twice
// as long as a suit and has the longest columns, and a long column started
// late would leave the other threads idle at the end.
inline ColumnWork batchColumn(std::size_t i, std::size_t boards, std::size_t window) {
  window = std::max<std::size_t>(window, 1);
  const std::size_t first = i / 5 / window * window;
  const std::size_t size = std::min(window, boards - first);
  const std::size_t j = i - 5 * first;
  static constexpr int kStrainOrder[5] = {4, 0, 1, 2, 3};
  return ColumnWork{first + j % size, kStrainOrder[j / size]};
}

}  // namespace engine
