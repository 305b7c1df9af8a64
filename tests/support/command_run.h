// ddsolve run as a user runs it, its output, errors and exit status kept.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

struct CommandRun {
  std::vector<std::string> lines;  // standard output, line by line
  std::string errors;              // standard error
  int exitStatus = -1;
};

// Runs the ddsolve executable with the arguments (as a shell would split
// them), standard input from inputFile when it is not empty.
CommandRun runCommand(const std::string& arguments, const std::string& inputFile = "");

// A new temporary file holding text as it is (any bytes); its path. The
// caller removes it.
std::string fileWith(const std::string& text);

// ddsolve figures --threads 2 as a child with a pipe on each end, for a
// test that talks to it while it runs. The test closes both ends and waits
// for the child.
struct PipedFigures {
  pid_t pid = -1;
  int input = -1;   // the child's standard input, to write to
  int output = -1;  // its standard output, to read from
};
PipedFigures startPipedFigures();

}  // namespace support
