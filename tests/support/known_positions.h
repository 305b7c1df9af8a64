// The positions of known-positions.tsv, with their independently computed answers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace support {

struct KnownPosition {
  int line;             // line number in the file
  std::string body;     // the 56-character request body
  int ns, ew;           // tricks of each side from the current trick on
  std::string figures;  // the expected third report line, "tr=3 est=[as=7,...,]"
  std::string optimal;  // "opt=as,4d,"
  // The figure list inside the third line's brackets, "as=7,6s=7,".
  std::string figureList() const;
};

std::vector<KnownPosition> loadKnownPositions();

// How GoogleTest names a position in a failure: its line and body.
void PrintTo(const KnownPosition& p, std::ostream* out);

}  // namespace support
