// Runs the built CGI executable as a FastCGI responder, as lighttpd starts
// it, and sends it requests as a web server would.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class FastCgiResponder {
 public:
  // Starts the executable (the solver CGI unless named) with a listening
  // socket on its standard input and the given environment settings (e.g.
  // {"RESPONDER_PROCESSES", "1"}).
  using Settings = std::vector<std::pair<std::string, std::string>>;
  explicit FastCgiResponder(const Settings& settings, const char* program = SOLVER_CGI);
  ~FastCgiResponder();
  FastCgiResponder(const FastCgiResponder&) = delete;
  FastCgiResponder& operator=(const FastCgiResponder&) = delete;

  bool running() const { return pid_ > 0; }

  // One request: CONTENT_LENGTH = body.size(), then the body. Returns what
  // the responder wrote as the request's standard output (the CGI response),
  // or an empty string when the connection failed or ended without an end
  // record.
  // Waits at most 300 s for the answer.
  std::string request(const std::string& body) const;

  // Sends a request and closes the connection after ms milliseconds, as the
  // web server does when the client has gone away.
  void abandon(const std::string& body, int ms) const;

 private:
  int connectAndSend(const std::string& body) const;  // the connection, or -1

  std::string socketPath_;
  pid_t pid_ = -1;
};

// The report with its time field ("time=0.12(sec)") blanked, for comparing
// answers whose solving times differ.
std::string withoutTime(const std::string& report);
