#include "ddsolve/threads_option.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/engine.h"

namespace {

constexpr long kMostThreads = 1024;

double memoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? double(pages) * double(pageSize) : 0;
}

}  // namespace

int maxThreads() {
  const double memory = memoryBytes();
  if (memory <= 0) return int(kMostThreads);  // unknown: only the fixed bound
  const double allowed = memory / 2 / double(engine::kDefaultTableBytes);
  return int(std::max(1.0, std::min(double(kMostThreads), allowed)));
}

int defaultThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return std::min(n == 0 ? 1 : int(n), maxThreads());
}

bool readThreadCount(const char* value, int* threads, std::string* error) {
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || n < 1 || n > kMostThreads) {
    *error = "--threads " + std::string(value) + ": --threads takes a number from 1 to " +
             std::to_string(maxThreads());
    return false;
  }
  if (n > maxThreads()) {
    const long tableMiB = long(engine::kDefaultTableBytes >> 20);
    *error = "--threads " + std::string(value) + " needs " + std::to_string(n * tableMiB) +
             " MiB for the engines' tables (" + std::to_string(tableMiB) +
             " MiB a thread), more than half of this machine's " +
             std::to_string(long(memoryBytes() / (1 << 20))) + " MiB: at most " +
             std::to_string(maxThreads());
    return false;
  }
  *threads = int(n);
  return true;
}

bool parseThreadsOption(int argc, char** argv, int* threads, std::string* error) {
  *threads = defaultThreads();
  for (int i = 0; i < argc; i++) {
    const char* value = nullptr;
    if (std::strcmp(argv[i], "--threads") == 0) {
      if (i + 1 >= argc) {
        *error = "--threads needs a number";
        return false;
      }
      value = argv[++i];
    } else if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      value = argv[i] + 10;
    } else {
      *error = std::string("unknown argument ") + argv[i];
      return false;
    }
    if (!readThreadCount(value, threads, error)) return false;
  }
  return true;
}
