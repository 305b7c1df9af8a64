// The page's engine endpoint: reads a form-encoded request, checks it as
// solver.cgi does, asks the engine and answers in JSON.
#include "cgi/answer.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "cgi/answer_request.h"
#include "engine/engine.h"
#include "notation/report_json.h"

namespace {

constexpr long kMaxRequest = 512;
// Often enough that an abandoned search stops within a few of these.
constexpr std::chrono::milliseconds kWatchInterval{40};

// Until destroyed, raises searchStop when *stop is raised or, with
// sendSpaces, when a space cannot be written: the client is gone.
class Watcher {
 public:
  Watcher(FILE* out, const std::atomic<bool>* stop, bool sendSpaces, std::atomic<bool>* searchStop)
      : out_(out), stop_(stop), sendSpaces_(sendSpaces), searchStop_(searchStop), thread_([this] {
          run();
        }) {}
  // Sets done_ under the mutex, so that the thread cannot miss it between its test and its wait,
  // then wakes the thread and joins it. Once this returns, no further space can be written.
  ~Watcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns false when an interval passes without done_, and each such pass is one look
    // at the client. The first space therefore comes only after 40 ms, and a quick answer has
    // none.
    while (!wake_.wait_for(lock, kWatchInterval, [this] { return done_; })) {
      const bool gone = sendSpaces_ && (std::fputc(' ', out_) == EOF || std::fflush(out_) == EOF);
      if (gone || (stop_ && stop_->load())) {
        searchStop_->store(true);
        return;
      }
    }
  }

  FILE* out_;
  const std::atomic<bool>* stop_;
  bool sendSpaces_;
  std::atomic<bool>* searchStop_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  // Declared last because members are initialised in this order: the thread uses the mutex, the
  // condition variable and done_ as soon as it starts.
  std::thread thread_;
};

void writeRefusal(FILE* out, const std::string& message) {
  std::fprintf(
      out, "Status: 400 Bad Request\nContent-Type: application/json\nCache-Control: no-store\n\n");
  std::fprintf(out, "%s\n", notation::errorJson(message).c_str());
}

}  // namespace

int serveAnswer(const char* contentLength, FILE* in, FILE* out, const std::atomic<bool>* stop,
                bool sendSpaces) {
  if (!contentLength) {
    writeRefusal(out, "request error: no CONTENT_LENGTH; send the request as a POST body");
    return 0;
  }
  const long length = std::strtol(contentLength, nullptr, 10);
  if (length <= 0 || length > kMaxRequest) {
    writeRefusal(out, "request error: CONTENT_LENGTH " + std::string(contentLength).substr(0, 20) +
                          "; a request has 1 to " + std::to_string(kMaxRequest) + " bytes");
    return 0;
  }
  std::string body;
  for (long i = 0; i < length; i++) {
    const int c = std::fgetc(in);
    if (c == EOF) break;
    body += char(c);
  }

  AnswerRequest request;
  std::string message;
  if (!readAnswerRequest(body, request, message)) {
    writeRefusal(out, message);
    return 0;
  }

  std::fprintf(out, "Content-Type: application/json\nCache-Control: no-store\n\n");
  std::fflush(out);
  std::atomic<bool> searchStop{stop && stop->load()};
  // One engine for the life of the process: a kept FastCGI process answers the
  // positions of a deal card after card, and its table keeps what the earlier
  // ones searched (its answers never depend on what it solved before).
  static engine::Solver solver;
  solver.setStopFlag(&searchStop);
  // The flag lives on this call's stack: the engine must not keep it.
  struct ForgetStopFlag {
    engine::Solver& solver;
    ~ForgetStopFlag() { solver.setStopFlag(nullptr); }
  } forget{solver};
  std::string json;
  {
    Watcher watcher(out, stop, sendSpaces, &searchStop);
    json = answerJson(request, solver);
  }
  if (searchStop.load()) return 0;
  json += "\n";
  std::fputs(json.c_str(), out);
  std::fflush(out);
  return 0;
}
