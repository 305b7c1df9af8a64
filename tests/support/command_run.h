// ddsolve run as a user runs it, its output, errors and exit status kept.
#pragma once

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

}  // namespace support
