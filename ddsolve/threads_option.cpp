#include "ddsolve/threads_option.h"

#include <cstdlib>
#include <cstring>
#include <thread>

int defaultThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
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
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || n < 1 || n > 1024) {
      *error = std::string("--threads takes a number from 1 to 1024, not ") + value;
      return false;
    }
    *threads = int(n);
  }
  return true;
}
