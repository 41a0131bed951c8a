// barimg.cgi: the web entry. As a CGI program it answers the one request in
// its environment; started by a FastCGI process manager it serves requests
// until it is stopped. Both answer with the same bytes.
#include <csignal>

#include "front/web_entry.hpp"

int main() {
    // A client that goes away is a failed write, not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    return barimg::started_as_fastcgi() ? barimg::serve_fastcgi() : barimg::serve_cgi();
}
