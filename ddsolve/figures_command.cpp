// ddsolve figures: every legal card's value for each position on standard
// input, one JSON line each, in input order, solved on several threads.
// Lines are answered as they come, so that another program can talk to it
// line by line through a pipe.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/figures_input.h"
#include "ddsolve/help_option.h"
#include "ddsolve/output.h"
#include "ddsolve/threads_option.h"
#include "engine/engine.h"
#include "notation/report_json.h"

namespace {

const char kUsage[] = "usage: ddsolve figures [--threads N]\n";

// The lines read so far and their answers, in input order. Lines are
// numbered from 0; the first `printed` have gone out and are dropped.
struct Work {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> lines;    // each cut to LineReader::kKept bytes
  std::deque<std::size_t> lengths;  // their whole lengths
  std::deque<std::string> answers;  // empty until answered
  std::deque<bool> done;
  size_t first = 0;  // number of the line at the front of the deques
  size_t read = 0;   // lines read
  size_t taken = 0;  // lines handed to a solver
  bool endOfInput = false;
  bool failed = false;
};

std::string answer(engine::Solver& solver, const std::string& line, std::size_t length,
                   bool* failed) {
  const notation::RequestPosition p = readPositionLine(line, length);
  if (!p.error.empty()) {
    *failed = true;
    return notation::errorJson(p.error);
  }
  const auto start = std::chrono::steady_clock::now();
  const engine::Figures f = solver.figures(p.cards.data(), p.strain, p.mover);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return notation::figuresJson({f.ns, f.ew, f.best, f.cardValue, f.nodes}, ms);
}

}  // namespace

int runFiguresCommand(int argc, char** argv) {
  if (printHelpIfAsked(argc, argv, kUsage)) return 0;
  int threads = 0;
  std::string optionError;
  if (!parseThreadsOption(argc, argv, &threads, &optionError)) {
    std::fprintf(stderr, "ddsolve figures: %s\n%s", optionError.c_str(), kUsage);
    return 2;
  }
  Work work;
  auto solve = [&work] {
    engine::Solver solver;
    for (;;) {
      std::string line;
      std::size_t length;
      size_t number;
      {
        std::unique_lock<std::mutex> lock(work.mutex);
        work.changed.wait(lock, [&] { return work.taken < work.read || work.endOfInput; });
        if (work.taken == work.read) return;  // end of input, nothing left
        number = work.taken++;
        line = work.lines[number - work.first];
        length = work.lengths[number - work.first];
      }
      bool failed = false;
      std::string text = answer(solver, line, length, &failed);
      std::lock_guard<std::mutex> lock(work.mutex);
      work.answers[number - work.first] = std::move(text);
      work.done[number - work.first] = true;
      if (failed) work.failed = true;
      work.changed.notify_all();
    }
  };
  // Answers go out in input order, each as soon as it and all before it are done.
  auto print = [&work] {
    for (;;) {
      std::string text;
      {
        std::unique_lock<std::mutex> lock(work.mutex);
        work.changed.wait(lock, [&] {
          return (!work.done.empty() && work.done.front()) ||
                 (work.endOfInput && work.first == work.read);
        });
        if (work.done.empty()) return;
        text = std::move(work.answers.front());
        work.lines.pop_front();
        work.lengths.pop_front();
        work.answers.pop_front();
        work.done.pop_front();
        work.first++;
      }
      text += '\n';
      writeOutput("figures", text);
      {
        std::lock_guard<std::mutex> lock(work.mutex);
        work.changed.notify_all();  // room in the queue for the reader
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) pool.emplace_back(solve);
  std::thread printer(print);
  LineReader reader(stdin);
  std::string line;
  // Lines read ahead of the answers written, at most: the input may be endless.
  const size_t mostPending = 16 * size_t(threads) + 64;
  for (std::size_t length; reader.next(&line, &length);) {
    std::unique_lock<std::mutex> lock(work.mutex);
    work.changed.wait(lock, [&] { return work.read - work.first < mostPending; });
    work.lines.push_back(line);
    work.lengths.push_back(length);
    work.answers.emplace_back();
    work.done.push_back(false);
    work.read++;
    work.changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(work.mutex);
    work.endOfInput = true;
    work.changed.notify_all();
  }
  const bool unreadable = std::ferror(stdin);
  const std::string why = unreadable ? std::strerror(errno) : "";
  for (std::thread& t : pool) t.join();
  printer.join();
  if (unreadable) {
    std::fprintf(stderr, "ddsolve figures: cannot read standard input: %s\n", why.c_str());
    return 1;
  }
  return work.failed ? 1 : 0;
}
