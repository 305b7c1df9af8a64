/*
 * Sends text through stdio's buffer to standard output and turns a short write or a failed flush
 * into a message and exit status 1.
 */
#include "ddsolve/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// _Exit ends the process without flushing stdio or running exit handlers, so the failed output is
// not tried again.
[[noreturn]] void writeFailed(const char* command) {
  std::fprintf(stderr, "ddsolve %s: cannot write the output: %s\n", command, std::strerror(errno));
  std::_Exit(1);
}

}  // namespace

void writeOutput(const char* command, const std::string& text, bool flush) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
      (flush && std::fflush(stdout) != 0))
    writeFailed(command);
}

void finishOutput(const char* command) {
  // ferror also catches an earlier printf whose failure nobody checked.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) writeFailed(command);
}
