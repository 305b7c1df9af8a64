#include <csignal>
#include <cstdlib>

#include "cgi/answer.h"

namespace {

std::atomic<bool> stopRequested{false};

// The web server ends an abandoned CGI with SIGTERM: stop the search and let
// serveAnswer return, so that the process exits at once and frees its table.
void onTerminate(int) { stopRequested.store(true); }

}  // namespace

int main() {
  std::signal(SIGTERM, onTerminate);
  // A write to a client that has gone away fails instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  return serveAnswer(std::getenv("CONTENT_LENGTH"), stdin, stdout, &stopRequested, true);
}
