/*
 * Turns the arguments into a thread count, starting from the default and passing each --threads
 * value to readThreadCount until one is refused.
 */
#include "ddsolve/threads_option.h"

#include <cstdlib>
#include <cstring>

#include "engine/thread_limit.h"

bool readThreadCount(const char* value, int* threads, std::string* error) {
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  // Empty text leaves end at value and "8x" leaves it on the x; a number too big for a long comes
  // back as LONG_MAX and fails the range test.
  if (end == value || *end != '\0' || n < 1 || n > engine::kMostThreads) {
    *error = "--threads " + std::string(value) + ": --threads takes a number from 1 to " +
             std::to_string(engine::maxThreads());
    return false;
  }
  if (n > engine::maxThreads()) {
    *error = "--threads " + std::string(value) + " " + engine::threadMemoryShortage(n);
    return false;
  }
  *threads = int(n);
  return true;
}

bool parseThreadsOption(int argc, char** argv, int* threads, std::string* error) {
  *threads = engine::defaultThreads();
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
    // A repeated option overrides the earlier one; a refused value leaves threads as it was.
    if (!readThreadCount(value, threads, error)) return false;
  }
  return true;
}
