// The FastCGI responder: a supervising process, the answering processes it
// forks, and per request a watcher thread for the client and the clock.
// Plain POSIX and libfcgi only: like the CGI, the program needs no C++
// runtime library.
#include "cgi/fastcgi_responder.h"

#include <errno.h>
#include <fcgiapp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cgi/client_connection.h"

namespace fastcgi {

const char* Request::param(const char* name) const { return FCGX_GetParam(name, environment); }

namespace {

constexpr int kMaxProcesses = 256;
// lighttpd keeps request bodies far below this (server.max-request-size).
constexpr size_t kMaxBody = 1 << 16;
// How often the client's connection is looked at while a request runs.
constexpr int kClientCheckMs = 250;
// How long a handler that honours the stop flag may take to return.
constexpr int kStopGraceMs = 1000;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool parseNumber(const char* name, double low, double& value) {
  const char* text = std::getenv(name);
  if (!text || !*text) return true;
  char* end = nullptr;
  const double parsed = std::strtod(text, &end);
  if (*end != '\0' || !(parsed >= low)) {
    std::fprintf(stderr, "%s=%s is not a number of at least %g; using %g\n", name, text, low,
                 value);
    return false;
  }
  value = parsed;
  return true;
}

// --- one request -----------------------------------------------------------

enum Outcome { kRunning, kAnswered, kAbandoned, kOverTime };

struct Watch {
  const Responder* responder;
  FCGX_Request* request;
  double limitSeconds;
  double deadline;  // CLOCK_MONOTONIC seconds; unused without a limit
  int wake;         // eventfd: the handler has returned
  std::atomic<int> outcome{kRunning};
  std::atomic<bool> stop{false};
  std::atomic<int> replying{0};  // 1: a thread has taken the connection to end the request
};

// Sends the over-time response and ends the request on the connection.
void sendOverTime(const Watch& watch) {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  if (!out) return;
  watch.responder->writeOverTime(out, watch.limitSeconds, watch.responder->context);
  std::fclose(out);
  FCGX_PutStr(text, int(length), watch.request->out);
  std::free(text);
}

// Whether the request's client has gone: the web server closed our
// connection (it does so when it notices), or the client closed its own.
bool clientGone(const FCGX_Request& request) {
  pollfd fd = {request.ipcFd, POLLRDHUP, 0};
  if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
  return clientState(FCGX_GetParam("SERVER_ADDR", request.envp),
                     FCGX_GetParam("SERVER_PORT", request.envp),
                     FCGX_GetParam("REMOTE_ADDR", request.envp),
                     FCGX_GetParam("REMOTE_PORT", request.envp)) == ClientState::kGone;
}

// Watches the client and the clock while the handler runs.
void* watch(void* argument) {
  Watch& w = *static_cast<Watch*>(argument);
  pollfd done = {w.wake, POLLIN, 0};
  int outcome = kRunning;
  while (outcome == kRunning) {
    int timeout = kClientCheckMs;
    if (w.limitSeconds > 0) {
      const double left = w.deadline - now();
      if (left * 1000 < timeout) timeout = left <= 0 ? 0 : int(left * 1000) + 1;
    }
    const int ready = poll(&done, 1, timeout);
    if (ready > 0) return nullptr;                    // the handler is done
    if (ready < 0 && errno != EINTR) return nullptr;  // cannot watch; let the handler finish
    if (clientGone(*w.request))
      outcome = kAbandoned;
    else if (w.limitSeconds > 0 && now() >= w.deadline)
      outcome = kOverTime;
  }
  int expected = kRunning;
  if (!w.outcome.compare_exchange_strong(expected, outcome)) return nullptr;
  w.stop.store(true);
  if (w.responder->honoursStop && poll(&done, 1, kStopGraceMs) > 0) return nullptr;
  // The handler cannot be stopped, or did not stop in time: end the process,
  // answering first when the client still waits, unless the main thread has
  // begun to answer.
  int replying = 0;
  if (!w.replying.compare_exchange_strong(replying, 1)) return nullptr;
  if (outcome == kOverTime) sendOverTime(w);
  // End the request as the protocol ends one (with an empty answer when
  // abandoned), so that the web server does not take the end of the process
  // for a crash and log it.
  FCGX_FClose(w.request->err);
  FCGX_FClose(w.request->out);
  _exit(kStoppedExitStatus);
}

// Reads the whole body into memory, so that the handler never touches the
// connection, which the watcher may then use alone.
size_t readBody(FCGX_Stream* in, char* body) {
  size_t length = 0;
  char discard[4096];
  for (;;) {
    const bool room = length < kMaxBody;
    const int want = room ? int(kMaxBody - length) : int(sizeof discard);
    const int n = FCGX_GetStr(room ? body + length : discard, want, in);
    if (n <= 0) break;
    if (room) length += size_t(n);
  }
  return length;
}

void answer(const Responder& responder, const Settings& settings, FCGX_Request& request) {
  static char body[kMaxBody];
  // A client that left while its request waited in the queue costs nothing.
  if (clientGone(request)) return;
  const size_t bodyLength = readBody(request.in, body);

  Watch w;
  w.responder = &responder;
  w.request = &request;
  w.limitSeconds = settings.timeLimitSeconds;
  w.deadline = now() + settings.timeLimitSeconds;
  w.wake = eventfd(0, EFD_CLOEXEC);
  pthread_t watcher;
  const bool watching = w.wake >= 0 && pthread_create(&watcher, nullptr, watch, &w) == 0;

  char* text = nullptr;
  size_t length = 0;
  FILE* in = fmemopen(body, bodyLength, "r");
  FILE* out = open_memstream(&text, &length);
  if (in && out) {
    Request r{in, out, &w.stop, request.envp};
    responder.handle(r, responder.context);
  }
  if (in) std::fclose(in);
  if (out) std::fclose(out);

  int expected = kRunning;
  const bool answered = w.outcome.compare_exchange_strong(expected, kAnswered);
  // A stopped request is ended by this thread unless the watcher has taken
  // it, in which case the watcher ends the process while we wait for it.
  int replying = 0;
  if (!answered) w.replying.compare_exchange_strong(replying, 1);
  if (watching) {
    const uint64_t one = 1;
    if (write(w.wake, &one, sizeof one) == sizeof one) pthread_join(watcher, nullptr);
  }
  if (w.wake >= 0) close(w.wake);
  if (answered && text)
    FCGX_PutStr(text, int(length), request.out);
  else if (!answered && expected == kOverTime)
    sendOverTime(w);
  std::free(text);
}

// --- the answering processes -------------------------------------------------

[[noreturn]] void answerRequests(const Responder& responder, const Settings& settings,
                                 pid_t supervisor) {
  // Gone with the supervisor, whatever ends it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != supervisor) _exit(0);
  FCGX_Request request;
  if (FCGX_InitRequest(&request, 0, 0) != 0) _exit(1);
  while (FCGX_Accept_r(&request) >= 0) {
    answer(responder, settings, request);
    FCGX_Finish_r(&request);
    if (responder.afterResponse) responder.afterResponse(responder.context);
  }
  _exit(0);
}

pid_t children[kMaxProcesses];
int childCount = 0;
volatile sig_atomic_t stopping = 0;

void forwardStop(int) {
  stopping = 1;
  for (int i = 0; i < childCount; i++)
    if (children[i] > 0) kill(children[i], SIGTERM);
}

pid_t startChild(const Responder& responder, const Settings& settings) {
  const pid_t supervisor = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    answerRequests(responder, settings, supervisor);
  }
  return pid;
}

}  // namespace

Settings settingsFromEnvironment() {
  Settings settings;
  double processes = settings.processes;
  parseNumber("RESPONDER_PROCESSES", 1, processes);
  settings.processes = processes > kMaxProcesses ? kMaxProcesses : int(processes);
  parseNumber("RESPONDER_TIME_LIMIT", 0, settings.timeLimitSeconds);
  return settings;
}

bool startedAsFastCgi() {
  // A listening socket has no peer; a pipe or a terminal is no socket at all.
  sockaddr_storage address;
  socklen_t size = sizeof address;
  return getpeername(0, reinterpret_cast<sockaddr*>(&address), &size) != 0 && errno == ENOTCONN;
}

int serve(const Responder& responder, const Settings& settings) {
  // Gone with the web server that started us, however it ends: a responder
  // left behind would hold its socket for nobody.
  const pid_t webServer = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != webServer) return 0;
  if (FCGX_Init() != 0) return 1;
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = forwardStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  double started[kMaxProcesses];
  childCount = settings.processes < 1 ? 1 : settings.processes;
  for (int i = 0; i < childCount; i++) {
    children[i] = startChild(responder, settings);
    started[i] = now();
  }
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;  // no child left
    }
    int slot = 0;
    while (slot < childCount && children[slot] != pid) slot++;
    if (slot == childCount) continue;
    children[slot] = 0;
    if (stopping) continue;
    // A stopped request's process is replaced at once; one that failed
    // otherwise only after a pause, so that a broken start cannot spin.
    const bool stoppedRequest = WIFEXITED(status) && WEXITSTATUS(status) == kStoppedExitStatus;
    if (!stoppedRequest && now() - started[slot] < 1) sleep(1);
    if (stopping) continue;
    children[slot] = startChild(responder, settings);
    started[slot] = now();
  }
  return 0;
}

}  // namespace fastcgi
