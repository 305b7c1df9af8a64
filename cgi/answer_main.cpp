#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "cgi/answer.h"
#include "cgi/fastcgi_responder.h"
#include "notation/report_json.h"

namespace {

std::atomic<bool> stopRequested{false};

// The web server ends an abandoned CGI with SIGTERM: stop the search and let
// serveAnswer return, so that the process exits at once and frees its table.
void onTerminate(int) { stopRequested.store(true); }

// As a FastCGI responder the answer leaves whole, so no spaces are sent; the
// responder watches the client and sets the stop flag.
void answer(fastcgi::Request& request, void*) {
  serveAnswer(request.param("CONTENT_LENGTH"), request.in, request.out, request.stop, false);
}

void writeOverTime(FILE* out, double limitSeconds, void*) {
  char message[128];
  std::snprintf(message, sizeof message,
                "time limit error: the search took longer than this server's limit of %g s",
                limitSeconds);
  // A refusal like the others: the same request would take as long again.
  std::fprintf(out,
               "Status: 400 Bad Request\nContent-Type: application/json\nCache-Control: "
               "no-store\n\n%s\n",
               notation::errorJson(message).c_str());
}

}  // namespace

int main() {
  if (fastcgi::startedAsFastCgi()) {
    fastcgi::Responder responder;
    responder.handle = answer;
    responder.writeOverTime = writeOverTime;
    responder.honoursStop = true;
    return fastcgi::serve(responder, fastcgi::settingsFromEnvironment());
  }
  std::signal(SIGTERM, onTerminate);
  // A write to a client that has gone away fails instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  return serveAnswer(std::getenv("CONTENT_LENGTH"), stdin, stdout, &stopRequested, true);
}
