/*
 * Loads the tab-separated position file into records, skipping empty lines and # comments, and
 * formats a record for test failure messages.
 */
#include "support/known_positions.h"

#include <fstream>
#include <sstream>

namespace support {

std::string KnownPosition::figureList() const {
  // Takes the outermost brackets: "tr=3 est=[as=7,]" gives "as=7,".
  const size_t open = figures.find('['), close = figures.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return figures.substr(open + 1, close - open - 1);
}

std::vector<KnownPosition> loadKnownPositions() {
  std::vector<KnownPosition> positions;
  std::ifstream in(TEST_DATA_DIR "/known-positions.tsv");
  std::string text;
  // The counter also advances over skipped lines, so it matches the line number in the file.
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    std::string ns, ew;
    KnownPosition p{line, "", -1, -1, "", ""};
    std::getline(fields, p.body, '\t');
    std::getline(fields, ns, '\t');
    std::getline(fields, ew, '\t');
    std::getline(fields, p.figures, '\t');
    std::getline(fields, p.optimal, '\t');
    // A malformed count stays -1, so the tests that compare it fail on that line.
    try {
      // A bad first count throws before the second is read, which leaves both at -1.
      p.ns = std::stoi(ns);
      p.ew = std::stoi(ew);
    } catch (const std::exception&) {
    }
    positions.push_back(p);
  }
  return positions;
}

void PrintTo(const KnownPosition& p, std::ostream* out) {
  *out << "line " << p.line << ": " << p.body;
}

}  // namespace support
