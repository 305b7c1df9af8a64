/*
 * Starts ddsolve for tests in two ways. runCommand goes through the shell, waits for the end and
 * returns everything at once; startPipedFigures returns while the child still runs, leaving its
 * pipes to the test.
 */
#include "support/command_run.h"

#include <gtest/gtest.h>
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
  // popen captures standard output alone, so standard error goes to a file, read after pclose has
  // waited for the command to finish.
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

std::string fileWith(const std::string& text) {
  char path[] = "/tmp/command_input_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
  return path;
}

PipedFigures startPipedFigures() {
  int toChild[2], fromChild[2];
  PipedFigures figures;
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
    ADD_FAILURE() << "cannot make the pipes";
    return figures;
  }
  figures.pid = fork();
  if (figures.pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    // If the child kept this write end, its own standard input would never reach end of file.
    close(toChild[1]);
    close(fromChild[0]);
    execl(DDSOLVE, DDSOLVE, "figures", "--threads", "2", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  close(toChild[0]);
  // With the parent's copy closed, reading the output can end once the child exits.
  close(fromChild[1]);
  figures.input = toChild[1];
  figures.output = fromChild[0];
  return figures;
}

}  // namespace support
