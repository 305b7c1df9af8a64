// ddsolve figures: every legal card's value for each position on standard
// input, one JSON line each, in input order, solved on several threads.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "tools/commands.h"
#include "tools/figures_input.h"
#include "tools/report_json.h"
#include "tools/threads_option.h"

namespace {

// Input lines, each kept to its first 64 bytes: no position needs more, and
// a huge line must not take the memory with it.
std::vector<std::string> readLines(FILE* in) {
  std::vector<std::string> lines;
  std::string line;
  bool any = false;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    any = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      any = false;
    } else if (line.size() < 64) {
      line += char(c);
    }
  }
  if (any) lines.push_back(line);
  return lines;
}

struct Results {
  std::vector<std::string> text;
  std::vector<bool> done;
  std::mutex mutex;
  std::condition_variable ready;
};

}  // namespace

int runFiguresCommand(int argc, char** argv) {
  int threads = 0;
  std::string optionError;
  if (!parseThreadsOption(argc, argv, &threads, &optionError)) {
    std::fprintf(stderr, "ddsolve figures: %s\nusage: ddsolve figures [--threads N]\n",
                 optionError.c_str());
    return 2;
  }
  const std::vector<std::string> lines = readLines(stdin);
  Results results;
  results.text.resize(lines.size());
  results.done.assign(lines.size(), false);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};

  auto work = [&]() {
    engine::Solver solver;
    for (size_t i; (i = next.fetch_add(1)) < lines.size();) {
      PositionLine p;
      std::string error, text;
      if (!readPositionLine(lines[i].data(), lines[i].size(), &p, &error)) {
        text = errorJson(error);
        failed = true;
      } else {
        const auto start = std::chrono::steady_clock::now();
        const engine::Figures f = solver.figures(p.cards, p.strain, p.mover);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        text = figuresJson(f, ms);
      }
      std::lock_guard<std::mutex> lock(results.mutex);
      results.text[i] = std::move(text);
      results.done[i] = true;
      results.ready.notify_all();
    }
  };
  const int workers = int(std::min<size_t>(size_t(threads), lines.size()));
  std::vector<std::thread> pool;
  for (int t = 0; t < workers; t++) pool.emplace_back(work);
  // Lines go out in input order, each as soon as it and all before it are done.
  for (size_t i = 0; i < lines.size(); i++) {
    std::unique_lock<std::mutex> lock(results.mutex);
    results.ready.wait(lock, [&] { return bool(results.done[i]); });
    std::fputs(results.text[i].c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  for (std::thread& t : pool) t.join();
  return failed ? 1 : 0;
}
