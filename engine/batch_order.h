// The order in which a batch of 4x5 tables is handed out to threads, one
// strain of a board at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "notation/types.h"

namespace engine {

struct ColumnWork {
  std::size_t board;  // index into the batch
  notation::Strain strain;
};

// Four boards a thread in a window: enough to keep the threads busy, few
// enough to write the boards soon.
inline std::size_t batchWindow(std::size_t threads) {
  return 4 * std::max<std::size_t>(threads, 1);
}

// Every column of the batch's full deals (cards arrays), once. Boards go in
// windows of window boards, in file order, so that results can be written as
// they come; the last window also takes the boards short of a whole one.
// Within a window every notrump column comes first (notrump takes the
// longest on average and has the longest columns), then the suits; each of
// the two groups slowest first by columnCostEstimate. A long column started
// late would leave the other threads idle at the end.
std::vector<ColumnWork> batchOrder(const std::vector<const int*>& deals, std::size_t window);

}  // namespace engine
