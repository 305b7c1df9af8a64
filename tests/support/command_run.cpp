#include "support/command_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace support {

CommandRun runCommand(const std::string& arguments, const std::string& inputFile) {
  char path[] = "/tmp/command_run_XXXXXX";
  const int fd = mkstemp(path);
  CommandRun run;
  if (fd < 0) return run;
  close(fd);
  std::string command = std::string(DDSOLVE) + " " + arguments + " 2>" + path;
  if (!inputFile.empty()) command += " <" + inputFile;
  FILE* out = popen(command.c_str(), "r");
  std::string line;
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    run.lines.push_back(line);
    line.clear();
  }
  const int status = pclose(out);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  FILE* errors = std::fopen(path, "r");
  for (int c; errors && (c = std::fgetc(errors)) != EOF;) run.errors += char(c);
  if (errors) std::fclose(errors);
  std::remove(path);
  return run;
}

}  // namespace support
