/*
 * Reads the simulations' shared options one argument at a time and keeps their progress line. A
 * command offers each argument to the readers in turn; a reader that does not know it returns 0
 * and leaves the index alone, so the next one can try. Values are checked before they are stored,
 * and a bad one fills in the error text. Progress stays silent unless standard error is a
 * terminal.
 */
#include "ddsolve/run_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddsolve/threads_option.h"

namespace {

// The first character must be a digit because strtoull would skip blanks and accept a sign,
// turning "-1" into 2^64-1. value is set on success only.
bool readCount(const char* text, std::uint64_t most, std::uint64_t& value) {
  if (*text < '0' || *text > '9') return false;
  // strtoull sets errno on overflow but does not clear it, so an old error would look like a new
  // one. The test of *end refuses trailing text, as in "12x".
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || n > most) return false;
  value = n;
  return true;
}

}  // namespace

int readRunOption(int argc, char** argv, int& i, engine::RunSettings& settings,
                  std::string& error) {
  std::string name = argv[i];
  const char* value = nullptr;
  const size_t equals = name.find('=');
  if (equals != std::string::npos) {
    // Points into argv, not into name, which is cut short on the next line. "--count=" gives an
    // empty value, which readCount refuses.
    value = argv[i] + equals + 1;
    name = name.substr(0, equals);
  }
  if (name != "--count" && name != "--seed" && name != "--shard" && name != "--threads") return 0;
  if (value == nullptr) {
    if (i + 1 >= argc) {
      error = name + " needs a value";
      return -1;
    }
    value = argv[++i];
  }
  const std::string quoted = name + " " + value;
  std::uint64_t n = 0;
  if (name == "--count") {
    if (!readCount(value, 1000000000000ULL, n))
      return error = quoted + ": the count is a number from 0 to 10^12", -1;
    settings.count = n;
  } else if (name == "--seed") {
    if (!readCount(value, ~std::uint64_t(0), n))
      return error = quoted + ": the seed is a number from 0 to 2^64-1", -1;
    settings.seed = n;
  } else if (name == "--threads") {
    if (!readThreadCount(value, &settings.threads, &error)) return -1;
  } else {
    const char* slash = std::strchr(value, '/');
    std::uint64_t shard = 0, shards = 0;
    if (slash == nullptr || !readCount(std::string(value, slash).c_str(), 1000000, shard) ||
        !readCount(slash + 1, 1000000, shards) || shard < 1 || shard > shards)
      return error = quoted + ": a shard is I/K with I from 1 to K (K at most 10^6)", -1;
    settings.shardIndex = shard;
    settings.shardCount = shards;
  }
  return 1;
}

int readScoringOption(int argc, char** argv, int& i, bool allowSide, ScoringOptions& options,
                      std::string& error) {
  const std::string name = argv[i];
  if (name != "--contract" && name != "--vul") return 0;
  if (i + 1 >= argc) return error = name + " needs a value", -1;
  const std::string value = argv[++i];
  if (name == "--contract") {
    const notation::ParsedContract parsed = notation::parseContract(value, allowSide);
    if (!parsed.error.empty()) return error = "--contract " + parsed.error, -1;
    // Contracts are compared as contractText writes them, not as they were typed.
    const std::string text = notation::contractText(parsed.contract);
    for (const notation::Contract& given : options.contracts)
      if (notation::contractText(given) == text)
        return error = "--contract " + text + " is given twice", -1;
    options.contracts.push_back(parsed.contract);
  } else {
    if (!notation::parseVulnerability(value, options.vulnerability))
      return error = "--vul " + value + ": the vulnerability is None, NS, EW or All", -1;
    // Tells a vulnerability of None that was asked for from the default None.
    options.vulnerabilityGiven = true;
  }
  return 1;
}

// last_ copies start_, so start_ must stay declared before it. Starting there also holds back the
// first line for 250 ms, unless the work is done sooner.
Progress::Progress(std::uint64_t total)
    : total_(total),
      shown_(isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::update(std::uint64_t done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The update that reaches the total is shown however soon it comes.
  if (now - last_ < std::chrono::milliseconds(250) && done < total_) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // A rate of 0 selects the short line below and avoids a division by zero. With 200 of 1000 deals
  // done in 4 seconds the rate is 50 a second, and 800 / 50 leaves 16 seconds.
  const double rate = seconds > 0 ? double(done) / seconds : 0;
  if (rate > 0)
    std::fprintf(stderr, "\r%llu/%llu deals, %.1f deals/s, %.0f s left   ",
                 (unsigned long long)done, (unsigned long long)total_, rate,
                 double(total_ - done) / rate);
  else
    std::fprintf(stderr, "\r%llu/%llu deals   ", (unsigned long long)done,
                 (unsigned long long)total_);
}

void Progress::finish() {
  if (!shown_) return;
  last_ = start_ - std::chrono::seconds(1);
  update(total_);
  // The updates end without a line break; this one keeps later messages off the progress line.
  std::fputc('\n', stderr);
}
