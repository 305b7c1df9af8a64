#include "library/batch.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/batch_pool.h"
#include "engine/thread_limit.h"

namespace ddsolve {

int defaultThreads() { return engine::defaultThreads(); }

std::vector<engine::TrickTable> solveTables(const std::vector<std::array<int, 52>>& deals,
                                            int threads) {
  if (deals.empty()) return {};
  std::vector<const int*> cards;
  cards.reserve(deals.size());
  for (const std::array<int, 52>& deal : deals) cards.push_back(deal.data());
  engine::BatchPool pool(cards, std::size_t(threads > 0 ? threads : defaultThreads()));
  pool.wait();
  std::vector<engine::TrickTable> tables;
  tables.reserve(deals.size());
  for (std::size_t i = 0; i < deals.size(); ++i) tables.push_back(pool.table(i));
  return tables;
}

std::vector<engine::Figures> solveFigures(const std::vector<Position>& positions, int threads) {
  std::vector<engine::Figures> figures(positions.size());
  std::atomic<std::size_t> next{0};
  // Positions one at a time to whichever thread is free, in order, so that
  // the positions of one deal that follow each other often meet a solver
  // that still holds their deal's table.
  auto run = [&] {
    engine::Solver solver;
    for (std::size_t i; (i = next.fetch_add(1)) < positions.size();) {
      const Position& p = positions[i];
      figures[i] =
          solver.figures(p.cards.data(), notation::strainAt(p.strain), notation::seatAt(p.mover));
    }
  };
  const std::size_t count =
      std::min(positions.size(), std::size_t(threads > 0 ? threads : defaultThreads()));
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < count; ++t) pool.emplace_back(run);
  for (std::thread& thread : pool) thread.join();
  return figures;
}

}  // namespace ddsolve
