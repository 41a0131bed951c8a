// barimg.cgi's two ways of being run: once per request as a CGI program, or
// as a FastCGI server when a process manager hands it a listening socket.
#pragma once

namespace barimg {

// Whether standard input is a listening socket (spawn-fcgi, lighttpd's
// bin-path, a systemd socket unit), so that FastCGI requests arrive on it.
bool started_as_fastcgi();

// One request from the CGI environment, answered on standard output; the exit status.
int serve_cgi();

// FastCGI requests, each answered on its own with the bytes serve_cgi would
// write, until SIGTERM (or SIGUSR1) comes or the listening socket fails; every
// answer begun is finished first. A client that went away is dropped. The
// exit status: 0 after a stop, 1 when the socket failed.
int serve_fastcgi();

}  // namespace barimg
