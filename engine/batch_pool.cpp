/*
 * Solves a batch on threads that claim columns through a shared atomic index, solve them unlocked
 * and merge each result into its board under mutex_. The merge that completes a board wakes the
 * callers of waitFor.
 */
#include "engine/batch_pool.h"

#include <algorithm>

namespace engine {

// deals is copied, not moved: batchOrder reads it in the same argument list, whose evaluation
// order is not fixed.
BatchPool::BatchPool(std::vector<const int*> deals, std::size_t threads)
    : BatchPool(deals, batchOrder(deals, batchWindow(threads)), threads) {}

BatchPool::BatchPool(std::vector<const int*> deals, std::vector<ColumnWork> order,
                     std::size_t threads)
    : deals_(std::move(deals)), order_(std::move(order)), boards_(deals_.size()) {
  // No more threads than columns: an idle one would only make its solver.
  const std::size_t count = std::min(std::max<std::size_t>(threads, 1), order_.size());
  for (std::size_t i = 0; i < count; i++) threads_.emplace_back([this] { run(); });
}

BatchPool::~BatchPool() { wait(); }

void BatchPool::wait() {
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

bool BatchPool::waitFor(std::size_t board, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return solved_.wait_until(lock, deadline, [&] { return boards_[board].done; });
}

void BatchPool::run() {
  using Clock = std::chrono::steady_clock;
  Solver solver;
  double busy = 0;
  // fetch_add gives each index to one thread; after stop() the next claim is already past the end.
  for (std::size_t next; (next = next_.fetch_add(1)) < order_.size();) {
    const ColumnWork work = order_[next];
    const auto start = Clock::now();
    const TableColumn column = solver.tableColumn(deals_[work.board], work.strain);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    busy += milliseconds;
    bool solved = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Board& board = boards_[work.board];
      for (int declarer = 0; declarer < 4; declarer++) {
        const notation::Declarer seat = notation::declarerAt(declarer);
        board.table.tricks(seat, work.strain) = column.tricks(seat);
      }
      board.table.nodes += column.nodes;
      board.milliseconds += milliseconds;
      // The fifth column takes strainsLeft from 1 to 0; no thread writes the board after that, so
      // its table can be read without the lock.
      solved = board.done = --board.strainsLeft == 0;
    }
    if (!solved) continue;
    // Counted after the lock is released, so waitFor can return true before solvedCount() includes
    // the board.
    ++solvedCount_;
    solved_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  busyMilliseconds_ += busy;
}

}  // namespace engine
