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
  for (std::size_t first = 0; first < deals.size(); first += window) {
    const std::size_t end = std::min(deals.size(), first + window);
    for (const bool notrump : {true, false}) {
      group.clear();
      for (std::size_t board = first; board < end; board++)
        for (int strain = 0; strain < 5; strain++)
          if ((strain == kNotrump) == notrump)
            group.push_back({columnCostEstimate(deals[board], strain), {board, strain}});
      // Stable: equal estimates keep file order, then spades to clubs.
      std::stable_sort(group.begin(), group.end(),
                       [](const Estimated& a, const Estimated& b) { return a.cost > b.cost; });
      for (const Estimated& e : group) order.push_back(e.work);
    }
  }
  return order;
}

}  // namespace engine
