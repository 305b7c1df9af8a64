// The client's TCP connection, looked up by its four-tuple with one sock_diag
// request (no dump of the whole socket table).
#include "cgi/client_connection.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fastcgi {

namespace {

constexpr int kTcpEstablished = 1;  // the kernel's TCP_ESTABLISHED

// Accepts a whole decimal number from 1 to 65535 and stores it in network byte order, as sock_diag
// expects. Trailing characters make it fail.
bool parsePort(const char* text, uint16_t& port) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 65535) return false;
  port = htons(uint16_t(value));
  return true;
}

// Fills address (16 bytes) and returns the family, 0 when unreadable.
int parseAddress(const char* text, uint32_t* address) {
  if (!text) return 0;
  if (inet_pton(AF_INET, text, address) == 1) return AF_INET;
  if (inet_pton(AF_INET6, text, address) == 1) return AF_INET6;
  return 0;
}

}  // namespace

ClientState clientState(const char* serverAddress, const char* serverPort,
                        const char* remoteAddress, const char* remotePort) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message;
  // The zeroes also serve the request fields not set below, such as the interface, which then
  // restricts nothing.
  std::memset(&message, 0, sizeof message);
  inet_diag_sockid& id = message.request.id;
  // The lookup is for the server's own end of the connection, so the server is the source and the
  // client the destination. Both addresses must be of one family.
  const int family = parseAddress(serverAddress, id.idiag_src);
  if (family == 0 || parseAddress(remoteAddress, id.idiag_dst) != family ||
      !parsePort(serverPort, id.idiag_sport) || !parsePort(remotePort, id.idiag_dport))
    return ClientState::kUnknown;
  // Without a cookie the kernel matches on addresses and ports alone.
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  message.request.sdiag_family = uint8_t(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  // All states are asked for, so that a connection already closing is covered as well.
  message.request.idiag_states = ~0u;
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;

  const int sock = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (sock < 0) return ClientState::kUnknown;
  // Stays unknown unless the kernel gives a clear reply; a failed send, a short reply or another
  // error leaves it so.
  ClientState state = ClientState::kUnknown;
  alignas(nlmsghdr) char reply[1024];
  if (send(sock, &message, sizeof message, 0) == ssize_t(sizeof message)) {
    const ssize_t n = recv(sock, reply, sizeof reply, 0);
    const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(reply);
    if (n >= ssize_t(sizeof *h) && NLMSG_OK(h, size_t(n))) {
      if (h->nlmsg_type == NLMSG_ERROR) {
        const nlmsgerr* error = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        // ENOENT is the kernel's word that no such socket exists. Other errors, such as a refused
        // lookup, say nothing about the client.
        if (error->error == -ENOENT) state = ClientState::kGone;
      } else if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                 h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        const inet_diag_msg* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        // Once the client closes its side, the server's socket leaves the established state,
        // typically for CLOSE_WAIT, and that counts as gone.
        state = found->idiag_state == kTcpEstablished ? ClientState::kWaiting : ClientState::kGone;
      }
    }
  }
  close(sock);
  return state;
}

}  // namespace fastcgi
