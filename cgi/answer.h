// The page's engine endpoint: one call answers one request with JSON.
#pragma once

#include <atomic>
#include <cstdio>

// Answers one request whose declared length is contentLength (null when
// CONTENT_LENGTH is not set) and whose form-encoded body is read from in:
//   position=<56-character request body, as solver.cgi reads it>
//   [&figures=0] [&table=1&dealer=N|E|S|W&vul=None|NS|EW|All]
// and writes the CGI response to out: for the figures the shape of
// `ddsolve figures`, for a full deal with table=1 also "tricks" and "par" in
// the shape of `ddsolve table`; a refusal is {"error":"..."}.
// While the engine searches, a space goes out every few milliseconds (JSON
// allows it before the object): when the client has gone away the web server
// gives up the connection, the write fails and the search stops. Raising
// *stop (for example from a SIGTERM handler) stops it too. Returns the
// process exit status.
int serveAnswer(const char* contentLength, FILE* in, FILE* out, std::atomic<bool>* stop);
