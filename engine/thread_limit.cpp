/*
 * Bounds the solving threads by physical memory and cores, and words the refusal when too many are
 * asked for.
 */
#include "engine/thread_limit.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "engine/engine.h"

namespace engine {
namespace {

double memoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 for a value it cannot give; 0 then stands for unknown.
  return pages > 0 && pageSize > 0 ? double(pages) * double(pageSize) : 0;
}

}  // namespace

int maxThreads() {
  const double memory = memoryBytes();
  if (memory <= 0) return int(kMostThreads);  // unknown: only the fixed bound
  const double allowed = memory / 2 / double(kDefaultTableBytes);
  // Clamped while still a double, so a huge memory cannot overflow the int.
  return int(std::max(1.0, std::min(double(kMostThreads), allowed)));
}

int defaultThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown.
  return std::min(n == 0 ? 1 : int(n), maxThreads());
}

std::string threadMemoryShortage(long n) {
  const long tableMiB = long(kDefaultTableBytes >> 20);
  return "needs " + std::to_string(n * tableMiB) + " MiB for the engines' tables (" +
         std::to_string(tableMiB) + " MiB a thread), more than half of this machine's " +
         std::to_string(long(memoryBytes() / (1 << 20))) + " MiB: at most " +
         std::to_string(maxThreads());
}

}  // namespace engine
