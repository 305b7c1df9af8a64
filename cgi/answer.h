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
// While the engine searches, a watcher looks every few milliseconds at *stop
// (null: never set), set from outside when the answer is no longer wanted,
// and with sendSpaces writes a space (JSON allows it before the object): as a
// plain CGI behind lighttpd, a client that has gone away makes that write
// fail, and lighttpd ends the program. Either way the search stops and no
// answer is written. Returns the process exit status.
int serveAnswer(const char* contentLength, FILE* in, FILE* out, const std::atomic<bool>* stop,
                bool sendSpaces);
