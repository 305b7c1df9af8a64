// The games of the PBN files that ddsolve table and ddsolve play read, in
// file order, read as their text comes so that a file of any size is held a
// game at a time. A file that cannot be read, or holds no PBN game, comes as
// a game 0 carrying the error.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "notation/pbn.h"

struct SourceGame {
  const std::string* file = nullptr;  // its name, as given ("-" for standard input)
  pbn::Board board;                   // game 0 with an error: the file itself could not be read
};

class GameSource {
 public:
  explicit GameSource(const std::vector<std::string>& files) : files_(files) {}
  ~GameSource() { close(); }
  GameSource(const GameSource&) = delete;
  GameSource& operator=(const GameSource&) = delete;

  // The next game, or a file that cannot be read; false after the last.
  bool next(SourceGame& game);
  bool finished() const { return file_ >= files_.size() && !reader_; }

 private:
  bool open(SourceGame& game);
  void read();
  void close();
  bool fileError(SourceGame& game);

  const std::vector<std::string>& files_;
  std::size_t file_ = 0;  // files opened so far
  std::FILE* in_ = nullptr;
  std::unique_ptr<pbn::Reader> reader_;  // the open file's, until its last game has gone out
  bool ended_ = false;
  std::size_t games_ = 0;  // of the open file
  std::string failure_;    // why the open file cannot be read, if it cannot
};
