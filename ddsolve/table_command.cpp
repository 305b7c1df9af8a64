// ddsolve table: the makeable-tricks table and par of every board of PBN
// files, on all cores, printed in file order as JSON lines or as PBN.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/threads_option.h"
#include "engine/batch_order.h"
#include "engine/engine.h"
#include "engine/par.h"
#include "notation/pbn.h"
#include "notation/table_json.h"

namespace {

const char kUsage[] = "usage: ddsolve table [--threads N] [--pbn] [FILE ...]\n";

// Progress goes to a terminal only, and only for more boards than this.
constexpr size_t kQuietBoards = 4;

struct Job {
  const std::string* file;
  pbn::Board board;
  engine::TrickTable table;
  engine::Par par;
  double milliseconds = 0;  // the time its strains took, added up
  int strainsLeft = 5;      // guarded by the pool's mutex
};

bool readText(const std::string& file, std::string& text) {
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return !in.bad();
}

// Solves the jobs on threads, each with its own engine. The work is handed
// out one strain of a board at a time, so that a slow board is shared by
// several threads and holds up none of the rest: boards in windows in file
// order, within a window notrump first and the slowest-looking columns first
// (engine::batchOrder).
class Pool {
 public:
  Pool(std::vector<Job>& jobs, std::vector<size_t> work, int threads)
      : jobs_(jobs), work_(std::move(work)), done_(jobs.size(), true) {
    std::vector<const int*> deals;
    for (size_t index : work_) {
      done_[index] = false;
      deals.push_back(jobs_[index].board.cards.data());
    }
    order_ = engine::batchOrder(deals, engine::batchWindow(size_t(threads)));
    const size_t count = std::min<size_t>(size_t(threads), work_.size() * 5);
    for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }
  ~Pool() {
    for (std::thread& thread : threads_) thread.join();
  }

  // Waits until job index is solved, at most until the deadline.
  bool waitFor(size_t index, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    return solved_.wait_until(lock, deadline, [&] { return done_[index]; });
  }
  size_t solvedCount() const { return solvedCount_.load(); }

 private:
  void run() {
    engine::Solver solver;
    for (;;) {
      const size_t next = next_.fetch_add(1);
      if (next >= order_.size()) return;
      const engine::ColumnWork column = order_[next];
      const size_t index = work_[column.board];
      const int strain = column.strain;
      Job& job = jobs_[index];
      const auto start = std::chrono::steady_clock::now();
      const engine::TableColumn result = solver.tableColumn(job.board.cards.data(), strain);
      const double milliseconds =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      bool solved = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int declarer = 0; declarer < 4; declarer++)
          job.table.tricks[declarer][strain] = result.tricks[declarer];
        job.table.nodes += result.nodes;
        job.milliseconds += milliseconds;
        solved = --job.strainsLeft == 0;
      }
      if (!solved) continue;
      // The last strain's thread finishes the board.
      job.par = engine::par(job.table, job.board.dealer, job.board.vulnerability);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[index] = true;
      }
      ++solvedCount_;
      solved_.notify_all();
    }
  }

  std::vector<Job>& jobs_;
  const std::vector<size_t> work_;  // indices of the jobs to solve, in file order
  std::vector<bool> done_;
  std::vector<engine::ColumnWork> order_;  // every column of the work, boards by place in work_
  std::atomic<size_t> next_{0};            // order_[next_] goes next
  std::atomic<size_t> solvedCount_{0};
  std::mutex mutex_;
  std::condition_variable solved_;
  std::vector<std::thread> threads_;
};

void showProgress(size_t solved, size_t total, double seconds) {
  const double rate = seconds > 0 ? double(solved) / seconds : 0;
  if (rate > 0)
    std::fprintf(stderr, "\r%zu/%zu boards, %.1f boards/s, %.0f s left   ", solved, total, rate,
                 double(total - solved) / rate);
  else
    std::fprintf(stderr, "\r%zu/%zu boards   ", solved, total);
}

}  // namespace

int runTableCommand(int argc, char** argv) {
  // --pbn and the files here; --threads to the shared option reader.
  bool writePbn = false;
  std::vector<std::string> files;
  std::vector<char*> options;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pbn") == 0) {
      writePbn = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      options.push_back(argv[i]);
      if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) options.push_back(argv[++i]);
    } else {
      files.push_back(argv[i]);
    }
  }
  int threads = 0;
  std::string optionError;
  if (!parseThreadsOption(int(options.size()), options.data(), &threads, &optionError)) {
    std::fprintf(stderr, "ddsolve table: %s\n%s", optionError.c_str(), kUsage);
    return 2;
  }
  if (files.empty()) files.push_back("-");

  // Read every file first: boards are solved in any order and printed in file order.
  bool failed = false;
  std::vector<Job> jobs;
  std::vector<size_t> work;
  for (const std::string& file : files) {
    std::string text;
    if (!readText(file, text)) {
      failed = true;
      const std::string why = std::string("cannot read the file: ") + std::strerror(errno);
      if (writePbn)
        std::fprintf(stderr, "ddsolve table: %s: %s\n", file.c_str(), why.c_str());
      else
        std::printf("%s\n", boardErrorJson(file, 0, "", why).c_str());
      continue;
    }
    for (pbn::Board& board : pbn::read(text)) {
      if (board.error.empty()) work.push_back(jobs.size());
      Job job;
      job.file = &file;
      job.board = std::move(board);
      jobs.push_back(std::move(job));
    }
  }
  std::fflush(stdout);

  const bool progress = isatty(STDERR_FILENO) && work.size() > kQuietBoards;
  const auto start = std::chrono::steady_clock::now();
  const auto interval = std::chrono::milliseconds(250);
  auto shown = start;
  Pool pool(jobs, work, threads);
  bool firstBoard = true;
  for (size_t i = 0; i < jobs.size(); ++i) {
    for (;;) {
      const bool ready = pool.waitFor(i, shown + interval);
      const auto now = std::chrono::steady_clock::now();
      if (now >= shown + interval) {
        if (progress)
          showProgress(pool.solvedCount(), work.size(),
                       std::chrono::duration<double>(now - start).count());
        shown = now;  // the next wait ends an interval from now, shown or not
      }
      if (ready) break;
    }
    const Job& job = jobs[i];
    const pbn::Board& board = job.board;
    const bool solved = board.error.empty();
    if (!solved) {
      failed = true;
      if (writePbn)
        std::fprintf(stderr, "ddsolve table: %s: game %d (board \"%s\"): %s\n", job.file->c_str(),
                     board.game, board.number.c_str(), board.error.c_str());
    }
    if (writePbn) {
      const std::string text = pbn::write(board, solved ? &job.table : nullptr, &job.par);
      std::printf("%s%s", firstBoard ? "" : "\n", text.c_str());
      firstBoard = false;
    } else if (solved) {
      std::printf("%s\n", boardJson(board.number, pbn::dealText(board.cards), board.dealer,
                                    board.vulnerability, job.table, job.par, job.milliseconds)
                              .c_str());
    } else {
      std::printf("%s\n", boardErrorJson(*job.file, board.game, board.number, board.error).c_str());
    }
    std::fflush(stdout);
  }
  if (progress) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    showProgress(work.size(), work.size(), elapsed.count());
    std::fputc('\n', stderr);
  }
  return failed ? 1 : 0;
}
