// The CGI front end: one call answers one request.
#pragma once

#include <cstdio>

// How long the solver's tables live: a CGI process maps them for its one
// request and frees them; a process that answers request after request maps
// them once and calls Position::ResetForNextRequest after every response.
enum class TableLifetime { kOneRequest, kManyRequests };

// Answers one request whose declared length is contentLength (null when
// CONTENT_LENGTH is not set) and whose body is read from in. The response
// goes to out. Returns the process exit status.
int serveRequest(const char* contentLength, FILE* in, FILE* out = stdout,
                 TableLifetime lifetime = TableLifetime::kOneRequest);

// The whole response for a request stopped at the server's time limit.
void writeTimeLimitReport(FILE* out, double limitSeconds);

// Steps shared by the front end and the tests: solves the request text (from
// its trump digit on) as a new deal into cards, then plays the best card into
// a copy, advances play and fills Position::estimation for every card the
// player to move may play. Returns the solve's result.
bool solveWithEstimates(const char* text, int cards[52]);
