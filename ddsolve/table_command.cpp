// ddsolve table: the makeable-tricks table and par of every board of PBN
// files, on all cores, printed in file order as JSON lines or as PBN.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/threads_option.h"
#include "engine/batch_pool.h"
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
  std::size_t work = 0;  // its place in the batch, when it has no error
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
        std::printf("%s\n", notation::boardErrorJson(file, 0, "", why).c_str());
      continue;
    }
    for (pbn::Board& board : pbn::read(text)) {
      Job job;
      job.file = &file;
      job.work = work.size();
      if (board.error.empty()) work.push_back(jobs.size());
      job.board = std::move(board);
      jobs.push_back(std::move(job));
    }
  }
  std::fflush(stdout);

  const bool progress = isatty(STDERR_FILENO) && work.size() > kQuietBoards;
  const auto start = std::chrono::steady_clock::now();
  const auto interval = std::chrono::milliseconds(250);
  auto shown = start;
  std::vector<const int*> deals;
  for (size_t index : work) deals.push_back(jobs[index].board.cards.data());
  engine::BatchPool pool(std::move(deals), size_t(threads));
  bool firstBoard = true;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    const pbn::Board& board = job.board;
    const bool solved = board.error.empty();
    for (;;) {
      const bool ready = !solved || pool.waitFor(job.work, shown + interval);
      const auto now = std::chrono::steady_clock::now();
      if (now >= shown + interval) {
        if (progress)
          showProgress(pool.solvedCount(), work.size(),
                       std::chrono::duration<double>(now - start).count());
        shown = now;  // the next wait ends an interval from now, shown or not
      }
      if (ready) break;
    }
    notation::DealResults results;
    if (solved) {
      const engine::TrickTable& table = pool.table(job.work);
      const engine::Par par = engine::par(table, board.dealer, board.vulnerability);
      std::copy(&table.rows()[0][0], &table.rows()[0][0] + 20, &results.tricks[0][0]);
      results.parScore = par.score;
      results.parContracts = par.contracts;
    }
    if (!solved) {
      failed = true;
      if (writePbn)
        std::fprintf(stderr, "ddsolve table: %s: game %d (board \"%s\"): %s\n", job.file->c_str(),
                     board.game, board.number.c_str(), board.error.c_str());
    }
    if (writePbn) {
      const std::string text = pbn::write(board, solved ? &results : nullptr);
      std::printf("%s%s", firstBoard ? "" : "\n", text.c_str());
      firstBoard = false;
    } else if (solved) {
      std::printf("%s\n",
                  notation::boardJson(board.number, pbn::dealText(board.cards), board.dealer,
                                      board.vulnerability, results, pool.milliseconds(job.work))
                      .c_str());
    } else {
      std::printf(
          "%s\n",
          notation::boardErrorJson(*job.file, board.game, board.number, board.error).c_str());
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
