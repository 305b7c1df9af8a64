// The responder's look at the client's TCP connection, on real loopback
// connections: waiting while open or half-closed by a client that still
// reads, gone once the client has closed or reset it.
#include "cgi/client_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

using fastcgi::ClientState;

// A listening socket on 127.0.0.1, a client connected to it and the
// server's end, as lighttpd holds it.
struct Connection {
  int listener = -1, client = -1, server = -1;
  std::string serverPort, clientPort;

  Connection() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 1) != 0)
      return;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    serverPort = std::to_string(ntohs(address.sin_port));
    client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0) return;
    getsockname(client, reinterpret_cast<sockaddr*>(&address), &size);
    clientPort = std::to_string(ntohs(address.sin_port));
    server = accept(listener, nullptr, nullptr);
  }
  ~Connection() {
    for (int fd : {listener, client, server})
      if (fd >= 0) close(fd);
  }
  ClientState state() const {
    return fastcgi::clientState("127.0.0.1", serverPort.c_str(), "127.0.0.1", clientPort.c_str());
  }
};

TEST(ClientConnection, WaitingUntilTheClientHasClosed) {
  struct Case {
    const char* name;
    void (*act)(Connection&);
    ClientState state;
  };
  const Case cases[] = {
      {"open", [](Connection&) {}, ClientState::kWaiting},
      // shutdown(SHUT_WR) after the request, as `nc -N` does: it still reads.
      {"half-closed", [](Connection& c) { shutdown(c.client, SHUT_WR); }, ClientState::kWaiting},
      {"closed",
       [](Connection& c) {
         close(c.client);
         c.client = -1;
       },
       ClientState::kGone},
      {"half-closed, then closed",
       [](Connection& c) {
         shutdown(c.client, SHUT_WR);
         close(c.client);
         c.client = -1;
       },
       ClientState::kGone},
      {"reset",
       [](Connection& c) {
         const linger reset = {1, 0};
         setsockopt(c.client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
         close(c.client);
         c.client = -1;
       },
       ClientState::kGone},
  };
  for (const Case& c : cases) {
    Connection connection;
    ASSERT_GE(connection.server, 0) << c.name;
    c.act(connection);
    usleep(20000);  // the loopback delivers the FIN or reset at once; a margin
    EXPECT_EQ(connection.state(), c.state) << c.name;
  }
}

TEST(ClientConnection, UnknownWithoutTheParameters) {
  EXPECT_EQ(fastcgi::clientState(nullptr, "80", "127.0.0.1", "5000"), ClientState::kUnknown);
  EXPECT_EQ(fastcgi::clientState("127.0.0.1", "80", "::1", "5000"), ClientState::kUnknown);
  EXPECT_EQ(fastcgi::clientState("127.0.0.1", "http", "127.0.0.1", "5000"), ClientState::kUnknown);
}

}  // namespace
