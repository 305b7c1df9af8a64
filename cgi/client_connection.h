// Whether the HTTP client of a request still waits for its answer.
//
// lighttpd does not tell its FastCGI responders that a client went away: a
// closed client connection looks to it like a half-closed one until it writes
// the response. The responder therefore asks the kernel about the client's
// TCP connection itself (sock_diag), from the request's CGI parameters.
#pragma once

namespace fastcgi {

enum class ClientState { kWaiting, kGone, kUnknown };

// serverAddress/serverPort and remoteAddress/remotePort as the CGI parameters
// SERVER_ADDR, SERVER_PORT, REMOTE_ADDR, REMOTE_PORT give them (any may be
// null). kGone when the connection no longer exists, or the client has closed
// its side and no process of this machine holds the client's socket any
// more; kWaiting while it is established, or half-closed by a client of this
// machine that still holds its socket (it sent its request and reads the
// answer); kUnknown when the parameters or the kernel cannot tell. A client
// of another machine that half-closes looks gone: the server listens on the
// loopback only.
ClientState clientState(const char* serverAddress, const char* serverPort,
                        const char* remoteAddress, const char* remotePort);

}  // namespace fastcgi
