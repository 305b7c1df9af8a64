// Items 0..n-1 worked on several threads and handed back in order, with at
// most `window` items in flight, so that a run of any length holds only a
// window of results. The only place threads come into a simulation: the
// per-item work itself is plain code.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

// makeWorker() is called once per thread and returns that thread's worker
// (holding, say, its own solver); worker(k) makes item k's Result.
// deliver(k, result) is called on the calling thread for k = 0, 1, ... in
// order; when it returns false the run stops. Returns false when stopped.
template <class Result, class MakeWorker, class Deliver>
bool runOrdered(std::uint64_t items, int threads, std::size_t window, MakeWorker makeWorker,
                Deliver deliver) {
  if (threads <= 1 || items <= 1) {
    auto worker = makeWorker();
    for (std::uint64_t k = 0; k < items; ++k)
      if (!deliver(k, worker(k))) return false;
    return true;
  }
  if (window < std::size_t(threads)) window = std::size_t(threads);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Result> results(window);
  std::vector<char> ready(window, 0);
  std::uint64_t next = 0, delivered = 0;
  bool stop = false;
  auto run = [&] {
    auto worker = makeWorker();
    for (;;) {
      std::uint64_t k;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || next >= items || next < delivered + window; });
        if (stop || next >= items) return;
        k = next++;
      }
      Result result = worker(k);
      std::lock_guard<std::mutex> lock(mutex);
      results[k % window] = std::move(result);
      ready[k % window] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  const std::uint64_t count = std::uint64_t(threads) < items ? std::uint64_t(threads) : items;
  for (std::uint64_t t = 0; t < count; ++t) pool.emplace_back(run);
  bool completed = true;
  for (std::uint64_t k = 0; k < items; ++k) {
    Result result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return ready[k % window] != 0; });
      result = std::move(results[k % window]);
      ready[k % window] = 0;
      ++delivered;
      changed.notify_all();
    }
    if (!deliver(k, std::move(result))) {
      completed = false;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
  }
  for (std::thread& thread : pool) thread.join();
  return completed;
}

}  // namespace engine
