// solver.cgi: a CGI when run as one; a FastCGI responder when the web server
// starts it with a listening socket.
#include <cstdio>
#include <cstdlib>

#include "bridge/position.h"
#include "cgi/fastcgi_responder.h"
#include "cgi/frontend.h"

namespace {

void answer(fastcgi::Request& request, void*) {
  serveRequest(request.param("CONTENT_LENGTH"), request.in, request.out,
               TableLifetime::kManyRequests);
}

void resetSolver(void*) { Position::ResetForNextRequest(); }

void writeOverTime(FILE* out, double limitSeconds, void*) {
  writeTimeLimitReport(out, limitSeconds);
}

}  // namespace

int main() {
  if (!fastcgi::startedAsFastCgi()) return serveRequest(std::getenv("CONTENT_LENGTH"), stdin);
  fastcgi::Responder responder;
  responder.handle = answer;
  responder.afterResponse = resetSolver;
  responder.writeOverTime = writeOverTime;
  // The specified search has no stop flag: a stopped request ends its process.
  responder.honoursStop = false;
  return fastcgi::serve(responder, fastcgi::settingsFromEnvironment());
}
