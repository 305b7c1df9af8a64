// The 4x5 tables of a batch of full deals, solved on threads: what ddsolve
// table runs and the bench times.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/batch_order.h"
#include "engine/engine.h"

namespace engine {

// Each thread keeps one solver for the whole batch. The work is handed out
// one strain of a board at a time, in batchOrder's order, so that a slow
// board is shared by several threads and holds up none of the rest.
class BatchPool {
 public:
  // Starts solving at once. deals: the cards arrays of full deals, which
  // must outlive the pool.
  BatchPool(std::vector<const int*> deals, std::size_t threads);
  // The same in an order made beforehand: every column of deals once.
  BatchPool(std::vector<const int*> deals, std::vector<ColumnWork> order, std::size_t threads);
  ~BatchPool();  // waits for the threads
  BatchPool(const BatchPool&) = delete;
  BatchPool& operator=(const BatchPool&) = delete;

  // Waits until board is solved, at most until deadline; true when it is.
  bool waitFor(std::size_t board, std::chrono::steady_clock::time_point deadline);
  // Waits until every board is solved and the threads have ended.
  void wait();
  // Hands out no more work: the threads end after the strains they are
  // solving, and the boards not solved by then stay unsolved.
  void stop() { next_.store(order_.size()); }
  std::size_t solvedCount() const { return solvedCount_.load(); }

  // A board's table, once it is solved.
  const TrickTable& table(std::size_t board) const { return boards_[board].table; }
  // The time its strains took, added up, once it is solved.
  double milliseconds(std::size_t board) const { return boards_[board].milliseconds; }
  std::size_t threadCount() const { return threads_.size(); }
  // The time the threads spent solving, added up, once wait() returned.
  double busyMilliseconds() const { return busyMilliseconds_; }

 private:
  struct Board {
    TrickTable table;
    double milliseconds = 0;
    int strainsLeft = 5;
    bool done = false;
  };
  void run();

  const std::vector<const int*> deals_;
  const std::vector<ColumnWork> order_;
  std::vector<Board> boards_;         // guarded by mutex_ until done
  std::atomic<std::size_t> next_{0};  // order_[next_] goes next
  std::atomic<std::size_t> solvedCount_{0};
  double busyMilliseconds_ = 0;  // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable solved_;
  std::vector<std::thread> threads_;
};

}  // namespace engine
