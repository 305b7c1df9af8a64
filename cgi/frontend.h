// The CGI front end: one call answers one request.
#pragma once

#include <cstdio>

// Answers one request whose declared length is contentLength (null when
// CONTENT_LENGTH is not set) and whose body is read from in. The response
// goes to standard output. Returns the process exit status.
int serveRequest(const char* contentLength, FILE* in);

// Steps shared by the front end and the tests: solves the request text (from
// its trump digit on) as a new deal into cards, then plays the best card into
// a copy, advances play and fills Position::estimation for every card the
// player to move may play. Returns the solve's result.
bool solveWithEstimates(const char* text, int cards[52]);
