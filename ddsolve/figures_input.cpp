#include "ddsolve/figures_input.h"

bool LineReader::next(std::string* line, std::size_t* length) {
  line->clear();
  *length = 0;
  // Not waiting for the character after a CR before answering its line
  // keeps a program that talks through a pipe from waiting forever.
  int c = std::fgetc(in_);
  if (afterCr_ && c == '\n') c = std::fgetc(in_);
  afterCr_ = false;
  for (; c != EOF && c != '\n' && c != '\r'; c = std::fgetc(in_)) {
    if (line->size() < kKept) *line += char(c);
    ++*length;
  }
  afterCr_ = c == '\r';
  return c != EOF || *length > 0;
}

notation::RequestPosition readPositionLine(const std::string& line, std::size_t length) {
  return notation::readRequest(line.data(), length, notation::RequestRules::kExact);
}
