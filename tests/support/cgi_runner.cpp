/*
 * Runs the solver executable as a child with the body on its standard input, sends everything,
 * then collects its output until end of file and reaps it.
 */
#include "support/cgi_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

const char* const kCgiHeader = "Content-type: text/html; charset=us-ascii\n\n<htm><body><pre>";

CgiResult runCgi(const char* contentLength, const std::string& body) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {"pipe failed", -1};
  // Without this, writing to a child that has stopped reading would kill the test process.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[0]);
    close(toChild[1]);
    close(fromChild[0]);
    close(fromChild[1]);
    if (contentLength)
      setenv("CONTENT_LENGTH", contentLength, 1);
    else
      unsetenv("CONTENT_LENGTH");
    execl(SOLVER_CGI, SOLVER_CGI, static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  close(toChild[0]);
  // While the parent held this end, the read loop would never see end of file.
  close(fromChild[1]);
  // The CGI may stop reading early; a failed write is not an error here.
  size_t written = 0;
  while (written < body.size()) {
    ssize_t n = write(toChild[1], body.data() + written, body.size() - written);
    if (n <= 0) break;
    written += size_t(n);
  }
  close(toChild[1]);
  CgiResult result{"", -1};
  char buffer[4096];
  ssize_t n;
  while ((n = read(fromChild[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, size_t(n));
  close(fromChild[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal keeps the -1.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

CgiResult runCgi(const std::string& body) {
  return runCgi(std::to_string(body.size()).c_str(), body);
}
