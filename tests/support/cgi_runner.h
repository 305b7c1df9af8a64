// Runs the built CGI executable as a web server would.
#pragma once

#include <string>

struct CgiResult {
  std::string output;  // everything written to standard output
  int exitStatus;  // exit status as seen by the shell (0..255), -1 when it did not exit normally
};

// Runs the CGI with CONTENT_LENGTH set to contentLength (unset when null) and
// body on its standard input.
CgiResult runCgi(const char* contentLength, const std::string& body);

// Runs the CGI with CONTENT_LENGTH = body.size().
CgiResult runCgi(const std::string& body);

// The response header every answer starts with.
extern const char* const kCgiHeader;
