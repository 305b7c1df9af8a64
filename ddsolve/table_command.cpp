// ddsolve table: the makeable-tricks table and par of every board of PBN
// files, on all cores, printed in file order as JSON lines or as PBN. Files
// are read as their text comes and solved a chunk of games at a time, so
// that a file of any size runs in bounded memory.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/file_arguments.h"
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
  const std::string* file;
  pbn::Board board;      // game 0 with an error: the file itself could not be read
  std::size_t work = 0;  // its place in the chunk's batch, when it has no error
};

// The games of the files in order, read as the text comes.
class GameSource {
 public:
  explicit GameSource(const std::vector<std::string>& files) : files_(files) {}
  ~GameSource() { close(); }

  // The next game, or a file that cannot be read; false after the last.
  bool next(Job& job) {
    for (;;) {
      if (reader_ && reader_->next(job.board)) {
        job.file = &files_[file_ - 1];
        ++games_;
        return true;
      }
      if (reader_ && ended_) {
        // The file has ended and every game of it has gone out.
        reader_.reset();
        if (games_ == 0 && failure_.empty()) failure_ = "no PBN game in the file";
        if (!failure_.empty()) return fileError(job);
      }
      if (!reader_ && !open(job)) {
        if (file_ > files_.size()) return false;
        return true;  // a file that cannot be opened
      }
      read();
    }
  }
  bool finished() const { return file_ >= files_.size() && !reader_; }

 private:
  // Opens the next file; false, with job set to its error, when it cannot be
  // opened, or with file_ past the end when there is none.
  bool open(Job& job) {
    if (file_ >= files_.size()) {
      ++file_;
      return false;
    }
    const std::string& name = files_[file_++];
    in_ = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    failure_.clear();
    if (!in_) {
      failure_ = std::string("cannot read the file: ") + std::strerror(errno);
      return !fileError(job);
    }
    reader_ = std::make_unique<pbn::Reader>();
    ended_ = false;
    games_ = 0;
    return true;
  }

  void read() {
    char buffer[1 << 16];
    const size_t n = std::fread(buffer, 1, sizeof buffer, in_);
    reader_->add(buffer, n);
    if (n == sizeof buffer) return;
    // A directory, or a read that failed part way: the games read so far go out.
    if (std::ferror(in_)) failure_ = std::string("cannot read the file: ") + std::strerror(errno);
    reader_->finish();
    ended_ = true;
    close();
  }

  void close() {
    if (in_ && in_ != stdin) std::fclose(in_);
    in_ = nullptr;
  }

  bool fileError(Job& job) {
    job.file = &files_[file_ - 1];
    job.board = pbn::Board();
    job.board.error = failure_;
    failure_.clear();
    return true;
  }

  const std::vector<std::string>& files_;
  size_t file_ = 0;  // files opened so far
  std::FILE* in_ = nullptr;
  std::unique_ptr<pbn::Reader> reader_;  // the open file's, until its last game has gone out
  bool ended_ = false;
  size_t games_ = 0;     // of the open file
  std::string failure_;  // why the open file cannot be read, if it cannot
};

// What goes between the last game of one file, as written, and the first of
// the next: a blank line, unless the game already ends with one.
std::string fileSeparator(const std::string& written, const std::string& lineEnd) {
  size_t end = written.size();
  if (end == 0 || written[end - 1] != '\n') return lineEnd + lineEnd;
  --end;  // the last line end
  size_t start = end;
  while (start > 0 && written[start - 1] != '\n') --start;
  for (size_t i = start; i < end; ++i)
    if (written[i] != ' ' && written[i] != '\t' && written[i] != '\r') return lineEnd;
  return start > 0 ? "" : lineEnd;
}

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

// Writes text to standard output at once. When it cannot be written nobody
// reads the answers: stop at once rather than solve the rest for nobody.
void output(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "ddsolve table: cannot write the output: %s\n", std::strerror(errno));
    std::_Exit(1);
  }
}

}  // namespace

int runTableCommand(int argc, char** argv) {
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
      if (!(more = source.next(job))) break;
      job.work = work.size();
      if (job.board.error.empty()) work.push_back(jobs.size());
      jobs.push_back(std::move(job));
    }
    readCount += work.size();
    std::vector<const int*> deals;
    for (size_t index : work) deals.push_back(jobs[index].board.cards.data());
    engine::BatchPool pool(std::move(deals), size_t(threads));
    for (const Job& job : jobs) {
      const pbn::Board& board = job.board;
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
          std::fprintf(stderr, "ddsolve table: %s: %s\n", job.file->c_str(), board.error.c_str());
        else if (writePbn)
          std::fprintf(stderr, "ddsolve table: %s: game %d (board \"%s\"): %s\n", job.file->c_str(),
                       board.game, board.number.c_str(), board.error.c_str());
      }
      if (writePbn && board.game == 0) continue;  // the file's own fault: nothing to write back
      if (writePbn) {
        std::string text = pbn::write(board, solved ? &results : nullptr);
        // The blank line ends the game before, in its line ends.
        if (previousFile && previousFile != job.file)
          text = fileSeparator(lastWritten, lastLineEnd) + text;
        output(text);
        lastWritten = std::move(text);
        lastLineEnd = board.lineEnd;
        previousFile = job.file;
      } else if (solved) {
        output(notation::boardJson(board.number, pbn::dealText(board.cards), board.dealer,
                                   board.vulnerability, results, pool.milliseconds(job.work)) +
               "\n");
      } else {
        output(notation::boardErrorJson(*job.file, board.game, board.number, board.error) + "\n");
      }
    }
    solvedBefore += work.size();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  progress.show(solvedBefore, readCount, true, elapsed.count());
  progress.end();
  return failed ? 1 : 0;
}
