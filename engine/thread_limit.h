// How many threads may solve at once: each has an engine with its own table,
// so memory bounds them. Shared by the command line, the library and Python.
#pragma once

#include <string>

namespace engine {

// Never more, whatever the memory.
constexpr long kMostThreads = 1024;

// The most threads this machine's memory allows: together their tables may
// take half of it; at least 1, never above kMostThreads.
int maxThreads();

// The number of cores, at least 1 and at most maxThreads().
int defaultThreads();

// Why n threads (from 1 to kMostThreads, above maxThreads()) cannot run:
// "needs 19200 MiB for the engines' tables (64 MiB a thread), more than
// half of this machine's 31000 MiB: at most 242".
std::string threadMemoryShortage(long n);

}  // namespace engine
