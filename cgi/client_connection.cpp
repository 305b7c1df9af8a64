// The client's TCP connection, looked up by its four-tuple with sock_diag
// requests for the one socket (no dump of the whole socket table).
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
constexpr int kTcpCloseWait = 8;    // TCP_CLOSE_WAIT: the peer has sent its FIN

struct Endpoint {
  int family = 0;
  uint32_t address[4] = {};  // network order, as sock_diag takes it
  uint16_t port = 0;         // network order
};

bool parseEndpoint(const char* address, const char* port, Endpoint& endpoint) {
  if (!address || !port || !*port) return false;
  char* end = nullptr;
  const long value = std::strtol(port, &end, 10);
  if (*end != '\0' || value <= 0 || value > 65535) return false;
  endpoint.port = htons(uint16_t(value));
  if (inet_pton(AF_INET, address, endpoint.address) == 1)
    endpoint.family = AF_INET;
  else if (inet_pton(AF_INET6, address, endpoint.address) == 1)
    endpoint.family = AF_INET6;
  return endpoint.family != 0;
}

enum class Lookup { kFound, kMissing, kUnknown };

// The TCP socket of this machine whose local end is `local` and whose peer
// is `peer`, in any state.
Lookup lookUp(const Endpoint& local, const Endpoint& peer, inet_diag_msg& found) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message;
  std::memset(&message, 0, sizeof message);
  inet_diag_sockid& id = message.request.id;
  std::memcpy(id.idiag_src, local.address, sizeof id.idiag_src);
  std::memcpy(id.idiag_dst, peer.address, sizeof id.idiag_dst);
  id.idiag_sport = local.port;
  id.idiag_dport = peer.port;
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  message.request.sdiag_family = uint8_t(local.family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;

  const int sock = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (sock < 0) return Lookup::kUnknown;
  Lookup result = Lookup::kUnknown;
  alignas(nlmsghdr) char reply[1024];
  if (send(sock, &message, sizeof message, 0) == ssize_t(sizeof message)) {
    const ssize_t n = recv(sock, reply, sizeof reply, 0);
    const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(reply);
    if (n >= ssize_t(sizeof *h) && NLMSG_OK(h, size_t(n))) {
      if (h->nlmsg_type == NLMSG_ERROR) {
        const nlmsgerr* error = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        if (error->error == -ENOENT) result = Lookup::kMissing;
      } else if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                 h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        std::memcpy(&found, NLMSG_DATA(h), sizeof found);
        result = Lookup::kFound;
      }
    }
  }
  close(sock);
  return result;
}

}  // namespace

ClientState clientState(const char* serverAddress, const char* serverPort,
                        const char* remoteAddress, const char* remotePort) {
  Endpoint server, remote;
  if (!parseEndpoint(serverAddress, serverPort, server) ||
      !parseEndpoint(remoteAddress, remotePort, remote) || server.family != remote.family)
    return ClientState::kUnknown;
  inet_diag_msg found;
  switch (lookUp(server, remote, found)) {
    case Lookup::kUnknown:
      return ClientState::kUnknown;
    case Lookup::kMissing:
      return ClientState::kGone;
    case Lookup::kFound:
      break;
  }
  if (found.idiag_state == kTcpEstablished) return ClientState::kWaiting;
  if (found.idiag_state != kTcpCloseWait) return ClientState::kGone;
  // The client has closed its side: gone, or half-closed after sending its
  // request and still reading (as `nc -N` does). On the wire the two look
  // alike; on this machine the client's own socket tells: a process still
  // holds it (its inode) while the client reads.
  inet_diag_msg peer;
  return lookUp(remote, server, peer) == Lookup::kFound && peer.idiag_inode != 0
             ? ClientState::kWaiting
             : ClientState::kGone;
}

}  // namespace fastcgi
