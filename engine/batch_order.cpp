#include "engine/batch_order.h"

#include "engine/engine.h"
#include "engine/estimates.h"

namespace engine {

std::vector<ColumnWork> batchOrder(const std::vector<const int*>& deals, std::size_t window) {
  window = std::max<std::size_t>(window, 1);
  std::vector<ColumnWork> order;
  order.reserve(deals.size() * 5);
  struct Estimated {
    double cost;
    ColumnWork work;
  };
  std::vector<Estimated> group;
  // The boards short of a whole window join the last one, so that the
  // batch's end is never a small window with little to even out its tail.
  const std::size_t windows = std::max<std::size_t>(1, deals.size() / window);
  for (std::size_t w = 0; w < windows; w++) {
    const std::size_t first = w * window;
    const std::size_t end = w + 1 == windows ? deals.size() : first + window;
    for (const bool notrump : {true, false}) {
      group.clear();
      for (std::size_t board = first; board < end; board++)
        for (int i = 0; i < notation::kStrains; i++) {
          const notation::Strain strain = notation::strainAt(i);
          if ((strain == notation::Strain::kNotrump) == notrump)
            group.push_back({columnCostEstimate(deals[board], strain), {board, strain}});
        }
      // Stable: equal estimates keep file order, then spades to clubs.
      std::stable_sort(group.begin(), group.end(),
                       [](const Estimated& a, const Estimated& b) { return a.cost > b.cost; });
      for (const Estimated& e : group) order.push_back(e.work);
    }
  }
  return order;
}

}  // namespace engine
