// A FastCGI responder for the CGI programs: the same executable answers one
// request as a CGI when run as one, and many as a FastCGI responder when the
// web server starts it with a listening socket on standard input.
//
// The responder process forks a fixed number of answering processes that all
// accept on that one socket, so requests wait in the socket's queue in order
// of arrival and each goes to the next process that is free. A request whose
// client goes away, or that runs past the time limit, is stopped: through
// Request::stop when the handler honours it, else by ending the answering
// process, which is then replaced by a fresh one.
#pragma once

#include <atomic>
#include <cstdio>

namespace fastcgi {

// One request as a handler sees it.
struct Request {
  FILE* in;   // the request body
  FILE* out;  // the whole response, CGI style: header lines, a blank line, the body
  // Set when the answer is no longer wanted (client gone, time limit passed).
  const std::atomic<bool>* stop;
  char** environment;  // the request's CGI parameters, "NAME=value"

  // The value of a CGI parameter (CONTENT_LENGTH, ...), null when not sent.
  const char* param(const char* name) const;
};

struct Responder {
  // Answers one request; the response leaves only when this returns.
  void (*handle)(Request& request, void* context) = nullptr;
  // Runs after each response has gone out, before the next request is taken;
  // the place for clearing what a request left behind. May be null.
  void (*afterResponse)(void* context) = nullptr;
  // Writes the whole response (header included) for a request stopped at
  // the time limit of limitSeconds.
  void (*writeOverTime)(FILE* out, double limitSeconds, void* context) = nullptr;
  void* context = nullptr;
  // Whether handle returns soon (well within a second) after *stop is set.
  // When it does not, a stopped request ends its answering process.
  bool honoursStop = false;
};

struct Settings {
  int processes = 1;            // answering processes
  double timeLimitSeconds = 0;  // longest time a request may take; 0: no limit
};

// RESPONDER_PROCESSES (default 1) and RESPONDER_TIME_LIMIT (seconds, default
// 0, no limit), as the web server's configuration passes them. A value that
// is not a number is reported on standard error and the default taken.
Settings settingsFromEnvironment();

// True when standard input is a listening socket: the web server started this
// program as a FastCGI responder.
bool startedAsFastCgi();

// Answers requests on standard input's socket until the web server stops the
// program (SIGTERM). Returns the exit status.
int serve(const Responder& responder, const Settings& settings);

// The exit status of an answering process ended to stop its request.
constexpr int kStoppedExitStatus = 75;

}  // namespace fastcgi
