// ddsolve figures' input: lines of standard input, each read as a request body.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "notation/request_check.h"

// Splits a stream into lines. A line ends at LF, CR LF or a lone CR (as old
// Mac files and some editors write them), so that no line end stays inside a
// line and every position of such a file gets its answer.
class LineReader {
 public:
  // No position needs more of a line than this; a huge line must not take
  // the memory with it.
  static constexpr std::size_t kKept = 64;

  explicit LineReader(std::FILE* in) : in_(in) {}

  // The next line without its line end, cut to its first kKept bytes, and
  // its whole length; false at the end of the input.
  bool next(std::string* line, std::size_t* length);

 private:
  std::FILE* in_;
  bool afterCr_ = false;  // the last line ended at a CR: an LF right after it belongs to it
};

// A line as a position, read with the engine's rules; length is the line's
// whole length, of which line holds at least the first 57 bytes (or all).
notation::RequestPosition readPositionLine(const std::string& line, std::size_t length);
