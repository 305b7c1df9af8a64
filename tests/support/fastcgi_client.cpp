/*
 * Launches a program with a listening Unix socket as its standard input and speaks FastCGI to it,
 * using a new connection for each request. The constructor creates a temporary directory, binds
 * the socket there and forks; the destructor stops the child and removes both. connectAndSend
 * writes a complete request at once, after which request() reads records up to the end record,
 * while abandon() waits and closes without reading.
 */
#include "support/fastcgi_client.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// FastCGI record types and the responder role.
constexpr unsigned char kBeginRequest = 1, kEndRequest = 3, kParams = 4, kStdin = 5, kStdout = 6;
constexpr unsigned char kResponder = 1;

// The length travels in two bytes, high byte first, so content must not exceed 65535 bytes; 300
// bytes are sent as 1 and 44.
void appendRecord(std::string& out, unsigned char type, const std::string& content) {
  const unsigned char header[8] = {1,
                                   type,
                                   0,
                                   1,  // request id 1
                                   static_cast<unsigned char>(content.size() >> 8),
                                   static_cast<unsigned char>(content.size() & 0xFF),
                                   0,
                                   0};
  out.append(reinterpret_cast<const char*>(header), sizeof header);
  out += content;
}

void appendParam(std::string& params, const std::string& name, const std::string& value) {
  // Both lengths are below 128 here, so each takes one byte.
  params += char(name.size());
  params += char(value.size());
  params += name;
  params += value;
}

// A stream read may deliver fewer bytes than asked, hence the loop. End of stream, an error and a
// receive timeout all give false.
bool readExactly(int fd, char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, buffer + done, size - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

// Each early return leaves pid_ at -1, so running() tells the caller whether a child was started.
FastCgiResponder::FastCgiResponder(const Settings& settings, const char* program) {
  char dir[] = "/tmp/fastcgi-test-XXXXXX";
  if (!mkdtemp(dir)) return;
  socketPath_ = std::string(dir) + "/socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 128) != 0)
    return;
  // Writing to a connection the responder has closed must return an error instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ == 0) {
    // A FastCGI program accepts its connections on descriptor 0.
    dup2(listener, 0);
    close(listener);
    for (const auto& setting : settings) setenv(setting.first.c_str(), setting.second.c_str(), 1);
    execl(program, program, static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(listener);
}

FastCgiResponder::~FastCgiResponder() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the child, so no zombie is left and the socket goes only after its user has ended.
    waitpid(pid_, nullptr, 0);
  }
  if (!socketPath_.empty()) {
    unlink(socketPath_.c_str());
    // Cutting at the last slash leaves the directory, which rmdir removes only once the socket in
    // it is gone.
    rmdir(socketPath_.substr(0, socketPath_.rfind('/')).c_str());
  }
}

int FastCgiResponder::connectAndSend(const std::string& body) const {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  std::string out;
  // Role (two bytes), flags 0: the responder closes the connection at the end.
  appendRecord(out, kBeginRequest, std::string("\0\0\0\0\0\0\0\0", 8));
  // The content starts at offset 8, after the record header, so byte 9 is the low byte of the
  // role.
  out[9] = char(kResponder);
  std::string params;
  appendParam(params, "CONTENT_LENGTH", std::to_string(body.size()));
  appendParam(params, "REQUEST_METHOD", "POST");
  appendRecord(out, kParams, params);
  // An empty record ends a FastCGI stream; the parameters and the standard input each need one.
  appendRecord(out, kParams, "");
  appendRecord(out, kStdin, body);
  appendRecord(out, kStdin, "");
  if (write(fd, out.data(), out.size()) != ssize_t(out.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

void FastCgiResponder::abandon(const std::string& body, int ms) const {
  const int fd = connectAndSend(body);
  if (fd < 0) return;
  usleep(useconds_t(ms) * 1000);
  close(fd);
}

std::string FastCgiResponder::request(const std::string& body) const {
  const int fd = connectAndSend(body);
  if (fd < 0) return "";
  const timeval wait = {300, 0};  // a guard against hanging, far beyond any solve
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string response;
  bool ended = false;
  unsigned char header[8];
  while (!ended && readExactly(fd, reinterpret_cast<char*>(header), sizeof header)) {
    // The length is big-endian. Padding (header[6]) is read along with the content so that the
    // next read starts on a header, but it is not kept.
    const size_t length = size_t(header[4]) << 8 | header[5];
    std::string content(length + header[6], '\0');
    if (!readExactly(fd, &content[0], content.size())) break;
    if (header[1] == kStdout) response.append(content, 0, length);
    if (header[1] == kEndRequest) ended = true;
  }
  close(fd);
  // Output without an end record is dropped, so a broken connection cannot pass for a short
  // answer.
  return ended ? response : "";
}

// Keeps "time=" (5 characters) and resumes at "(sec)", so "time=0.12(sec)" becomes "time=(sec)".
// Text lacking either marker is returned unchanged.
std::string withoutTime(const std::string& report) {
  const size_t start = report.find("time=");
  const size_t end = report.find("(sec)", start);
  if (start == std::string::npos || end == std::string::npos) return report;
  return report.substr(0, start + 5) + report.substr(end);
}
