// ddsolve table: the makeable-tricks table and par of every board of PBN
// files, on all cores, printed in file order as JSON lines or as PBN. Files
// are read as their text comes and solved a chunk of games at a time, so
// that a file of any size runs in bounded memory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/file_arguments.h"
#include "ddsolve/game_source.h"
#include "ddsolve/help_option.h"
#include "ddsolve/output.h"
#include "engine/batch_pool.h"
#include "engine/engine.h"
#include "engine/par.h"
#include "notation/pbn.h"
#include "notation/table_json.h"

namespace {

const char kUsage[] = "usage: ddsolve table [--threads N] [--pbn] [FILE ...]\n";

// Progress goes to a terminal only, and only for more boards than this.
constexpr size_t kQuietBoards = 4;
// Games held at once: read, solved, then written before the next are read.
constexpr size_t kChunkGames = 2048;

struct Job {
  SourceGame game;
  std::size_t work = 0;  // its place in the chunk's batch, when it has no error
};

// The progress line on standard error, cleared before anything is written
// to standard output when both are the same terminal.
class Progress {
 public:
  Progress() : shown_(isatty(STDERR_FILENO)), shared_(shown_ && isatty(STDOUT_FILENO)) {}

  void show(size_t solved, size_t read, bool allRead, double seconds) {
    if (!shown_ || read <= kQuietBoards) return;
    const double rate = seconds > 0 ? double(solved) / seconds : 0;
    char line[128];
    if (rate > 0 && allRead)
      std::snprintf(line, sizeof line, "%zu/%zu boards, %.1f boards/s, %.0f s left", solved, read,
                    rate, double(read - solved) / rate);
    else if (rate > 0)
      std::snprintf(line, sizeof line, "%zu/%zu+ boards, %.1f boards/s", solved, read, rate);
    else
      std::snprintf(line, sizeof line, "%zu/%zu%s boards", solved, read, allRead ? "" : "+");
    clear();
    std::fprintf(stderr, "\r%s", line);
    width_ = std::strlen(line);
  }
  // Takes the line off the terminal, if it is on the same one as the output.
  void beforeOutput() {
    if (shared_) clear();
  }
  void end() {
    if (width_ > 0) std::fputc('\n', stderr);
    width_ = 0;
  }

 private:
  void clear() {
    if (width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", int(width_), "");
    width_ = 0;
  }
  const bool shown_, shared_;
  size_t width_ = 0;  // of the line on the terminal; 0 when none is
};

}  // namespace

int runTableCommand(int argc, char** argv) {
  if (printHelpIfAsked(argc, argv, kUsage)) return 0;
  bool writePbn = false;
  std::vector<std::string> files;
  int threads = 0;
  std::string optionError;
  if (!parseFileArguments(argc, argv, "--pbn", &writePbn, &files, &threads, &optionError)) {
    std::fprintf(stderr, "ddsolve table: %s\n%s", optionError.c_str(), kUsage);
    return 2;
  }

  bool failed = false;
  GameSource source(files);
  Progress progress;
  const auto start = std::chrono::steady_clock::now();
  const auto interval = std::chrono::milliseconds(250);
  auto shown = start;
  size_t solvedBefore = 0, readCount = 0;     // solvable boards of the chunks before, and so far
  const std::string* previousFile = nullptr;  // the file of the game written last
  std::string lastWritten, lastLineEnd;
  for (bool more = true; more;) {
    // A chunk of games: boards are solved in any order and printed in file order.
    std::vector<Job> jobs;
    std::vector<size_t> work;
    while (jobs.size() < kChunkGames) {
      Job job;
      if (!(more = source.next(job.game))) break;
      job.work = work.size();
      if (job.game.board.error.empty()) work.push_back(jobs.size());
      jobs.push_back(std::move(job));
    }
    readCount += work.size();
    std::vector<const int*> deals;
    for (size_t index : work) deals.push_back(jobs[index].game.board.cards.data());
    engine::BatchPool pool(std::move(deals), size_t(threads));
    for (const Job& job : jobs) {
      const pbn::Board& board = job.game.board;
      const bool solved = board.error.empty();
      for (;;) {
        const bool ready = !solved || pool.waitFor(job.work, shown + interval);
        const auto now = std::chrono::steady_clock::now();
        if (now >= shown + interval) {
          progress.show(solvedBefore + pool.solvedCount(), readCount, source.finished(),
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
      progress.beforeOutput();
      if (!solved) {
        failed = true;
        if (writePbn && board.game == 0)
          std::fprintf(stderr, "ddsolve table: %s: %s\n", job.game.file->c_str(),
                       board.error.c_str());
        else if (writePbn)
          std::fprintf(stderr, "ddsolve table: %s: game %d (board \"%s\"): %s\n",
                       job.game.file->c_str(), board.game, board.number.c_str(),
                       board.error.c_str());
      }
      if (writePbn && board.game == 0) continue;  // the file's own fault: nothing to write back
      if (writePbn) {
        std::string text = pbn::write(board, solved ? &results : nullptr);
        // The blank line ends the game before, in its line ends.
        if (previousFile && previousFile != job.game.file)
          text = pbn::fileSeparator(lastWritten, lastLineEnd) + text;
        writeOutput("table", text);
        lastWritten = std::move(text);
        lastLineEnd = board.lineEnd;
        previousFile = job.game.file;
      } else if (solved) {
        writeOutput("table",
                    notation::boardJson(board.number, pbn::dealText(board.cards), board.dealer,
                                        board.vulnerability, results, pool.milliseconds(job.work)) +
                        "\n");
      } else {
        writeOutput(
            "table",
            notation::boardErrorJson(*job.game.file, board.game, board.number, board.error) + "\n");
      }
    }
    solvedBefore += work.size();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  progress.show(solvedBefore, readCount, true, elapsed.count());
  progress.end();
  return failed ? 1 : 0;
}
