// A FastCGI responder for the tests of cgi/fastcgi_responder: its handler
// answers at once ("echo ..."), works until its stop flag is set ("work"), or
// works on regardless of it ("ignore"); every answer names the answering
// process, so that a test sees whether a process was kept or replaced.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cgi/fastcgi_responder.h"

namespace {

void handle(fastcgi::Request& request, void*) {
  char body[64] = {0};
  if (!std::fgets(body, sizeof body, request.in)) body[0] = 0;
  std::fprintf(request.out, "Content-type: text/plain\n\n");
  if (std::strcmp(body, "work") == 0) {
    while (!request.stop->load()) usleep(1000);
    std::fprintf(request.out, "stopped");
  } else if (std::strcmp(body, "ignore") == 0) {
    for (;;) usleep(1000);
  }
  std::fprintf(request.out, "%s pid=%d", body, int(getpid()));
}

void writeOverTime(FILE* out, double limitSeconds, void*) {
  std::fprintf(out, "Content-type: text/plain\n\nover the limit of %g s", limitSeconds);
}

}  // namespace

int main() {
  if (!fastcgi::startedAsFastCgi()) return 2;
  fastcgi::Responder responder;
  responder.handle = handle;
  responder.writeOverTime = writeOverTime;
  responder.honoursStop = true;
  return fastcgi::serve(responder, fastcgi::settingsFromEnvironment());
}
