#include "ddsolve/game_source.h"

#include <cerrno>
#include <cstring>

bool GameSource::next(SourceGame& game) {
  for (;;) {
    if (reader_ && reader_->next(game.board)) {
      game.file = &files_[file_ - 1];
      ++games_;
      return true;
    }
    if (reader_ && ended_) {
      // The file has ended and every game of it has gone out.
      reader_.reset();
      if (games_ == 0 && failure_.empty()) failure_ = "no PBN game in the file";
      if (!failure_.empty()) return fileError(game);
    }
    if (!reader_ && !open(game)) {
      if (file_ > files_.size()) return false;
      return true;  // a file that cannot be opened
    }
    read();
  }
}

// Opens the next file; false, with game set to its error, when it cannot be
// opened, or with file_ past the end when there is none.
bool GameSource::open(SourceGame& game) {
  if (file_ >= files_.size()) {
    ++file_;
    return false;
  }
  const std::string& name = files_[file_++];
  in_ = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  failure_.clear();
  if (!in_) {
    failure_ = std::string("cannot read the file: ") + std::strerror(errno);
    return !fileError(game);
  }
  reader_ = std::make_unique<pbn::Reader>();
  ended_ = false;
  games_ = 0;
  return true;
}

void GameSource::read() {
  char buffer[1 << 16];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer, in_);
  reader_->add(buffer, n);
  if (n == sizeof buffer) return;
  // A directory, or a read that failed part way: the games read so far go out.
  if (std::ferror(in_)) failure_ = std::string("cannot read the file: ") + std::strerror(errno);
  reader_->finish();
  ended_ = true;
  close();
}

void GameSource::close() {
  if (in_ && in_ != stdin) std::fclose(in_);
  in_ = nullptr;
}

bool GameSource::fileError(SourceGame& game) {
  game.file = &files_[file_ - 1];
  game.board = pbn::Board();
  game.board.error = failure_;
  failure_.clear();
  return true;
}
