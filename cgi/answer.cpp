// The page's engine endpoint: reads a form-encoded request, checks it as
// solver.cgi does, asks the engine and answers in JSON.
#include "cgi/answer.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/par.h"
#include "notation/report_json.h"
#include "notation/request_check.h"
#include "notation/table_json.h"

namespace {

constexpr long kMaxRequest = 512;
// Often enough that an abandoned search stops within a few of these.
constexpr std::chrono::milliseconds kWatchInterval{40};

struct Request {
  std::string position;
  bool figures = true;
  bool table = false;
  notation::Seat dealer = notation::Seat::kNorth;
  notation::Vulnerability vulnerability = notation::Vulnerability::kNone;
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string formDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Reads the form fields into request; on a fault returns false with the message.
bool parseForm(const std::string& body, Request& request, std::string& message) {
  bool havePosition = false;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string field = body.substr(start, end - start);
    start = end + 1;
    if (field.empty() || field == "\n" || field == "\r\n") continue;
    const std::size_t eq = field.find('=');
    const std::string name = formDecode(field.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : formDecode(field.substr(eq + 1));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    if (name == "position") {
      request.position = value;
      havePosition = true;
    } else if (name == "figures" || name == "table") {
      if (value != "0" && value != "1") {
        message = "request error: " + name + " is 0 or 1";
        return false;
      }
      (name == "figures" ? request.figures : request.table) = value == "1";
    } else if (name == "dealer") {
      // Upper case only, as the page sends it.
      const std::optional<notation::Seat> dealer =
          value.size() == 1 && std::isupper(static_cast<unsigned char>(value[0]))
              ? notation::seatOfLetter(value[0])
              : std::nullopt;
      if (!dealer) {
        message = "request error: the dealer is N, E, S or W";
        return false;
      }
      request.dealer = *dealer;
    } else if (name == "vul") {
      bool found = false;
      for (int v = 0; v < 4; v++) {
        const auto vulnerability = static_cast<notation::Vulnerability>(v);
        if (value != notation::vulnerabilityName(vulnerability)) continue;
        request.vulnerability = vulnerability;
        found = true;
      }
      if (!found) {
        message = "request error: the vulnerability is None, NS, EW or All";
        return false;
      }
    } else {
      message = "request error: unknown field \"" + name.substr(0, 20) +
                "\"; the fields are position, figures, table, dealer, vul";
      return false;
    }
  }
  if (!havePosition) {
    message = "request error: no position field";
    return false;
  }
  if (!request.figures && !request.table) {
    message = "request error: figures=0 without table=1 asks for nothing";
    return false;
  }
  return true;
}

// Until destroyed, raises searchStop when *stop is raised or, with
// sendSpaces, when a space cannot be written: the client is gone.
class Watcher {
 public:
  Watcher(FILE* out, const std::atomic<bool>* stop, bool sendSpaces, std::atomic<bool>* searchStop)
      : out_(out), stop_(stop), sendSpaces_(sendSpaces), searchStop_(searchStop), thread_([this] {
          run();
        }) {}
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
  std::thread thread_;
};

void writeRefusal(FILE* out, const std::string& message) {
  std::fprintf(
      out, "Status: 400 Bad Request\nContent-Type: application/json\nCache-Control: no-store\n\n");
  std::fprintf(out, "%s\n", notation::errorJson(message).c_str());
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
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

  Request request;
  std::string message;
  if (!parseForm(body, request, message)) {
    writeRefusal(out, message);
    return 0;
  }
  const notation::RequestPosition position = notation::readRequest(
      request.position.data(), request.position.size(), notation::RequestRules::kExact);
  if (!position.error.empty()) {
    writeRefusal(out, position.error);
    return 0;
  }
  const int* cards = position.cards.data();
  int inHands = 0;
  for (int i = 0; i < 52; i++)
    if (cards[i] >= 1 && cards[i] <= 4) inHands++;
  if (request.table && inHands != 52) {
    writeRefusal(out,
                 "request error: the table needs a full deal, 13 cards in each hand and none "
                 "played");
    return 0;
  }
  const int strain = notation::index(position.strain);
  const int mover = notation::index(position.mover);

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
  // The fields of one object: the figures' own, then the table's.
  std::string json = "{";
  {
    Watcher watcher(out, stop, sendSpaces, &searchStop);
    if (request.figures) {
      const auto start = std::chrono::steady_clock::now();
      const engine::Figures figures = solver.figures(cards, strain, mover);
      if (figures.stopped) return 0;
      const std::string object = notation::figuresJson(
          {figures.ns, figures.ew, figures.best, figures.cardValue, figures.nodes},
          millisecondsSince(start));
      json += object.substr(1, object.size() - 2);
    }
    if (request.table) {
      const auto start = std::chrono::steady_clock::now();
      const engine::TrickTable table = solver.table(cards);
      if (table.stopped) return 0;
      const engine::Par par =
          engine::par(table, notation::index(request.dealer), request.vulnerability);
      if (json.size() > 1) json += ",";
      json += "\"tricks\":" + notation::tricksJson(table.tricks) +
              ",\"par\":" + notation::parJson(par.score, par.contracts);
      // Alone, the table's fields are those of `ddsolve table`; beside the figures its time
      // has a name of its own.
      char ms[48];
      std::snprintf(ms, sizeof ms, ",\"%s\":%.1f", request.figures ? "tableMs" : "ms",
                    millisecondsSince(start));
      json += ms;
    }
  }
  if (searchStop.load()) return 0;
  json += "}\n";
  std::fputs(json.c_str(), out);
  std::fflush(out);
  return 0;
}
