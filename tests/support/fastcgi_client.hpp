// A FastCGI client for the tests, written from the FastCGI 1.0 record layout
// (8-byte header: version, type, request id, content length, padding
// length, reserved), to speak to barimg.cgi's socket as a web server would,
// or as a hostile client would. Every wait on a connection has a limit.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace barimg_test {

namespace fcgi {
inline constexpr int begin_request = 1, end_request = 3, params = 4, stdin_stream = 5, stdout_stream = 6,
                     get_values = 9;
}  // namespace fcgi

// One record; its content at most 65,535 bytes.
std::string fastcgi_record(int type, int request_id, const std::string& content, int padding = 0);
// A name-value pair of a PARAMS or GET_VALUES stream.
std::string fastcgi_pair(const std::string& name, const std::string& value);
// BEGIN_REQUEST for a responder, with FCGI_KEEP_CONN or without.
std::string fastcgi_begin(int request_id, bool keep_connection);
// A whole request as nginx sends it: BEGIN_REQUEST, the parameters, an empty
// PARAMS record, the body in STDIN records, an empty STDIN record.
std::string fastcgi_request(const std::vector<std::pair<std::string, std::string>>& parameters,
                            bool keep_connection = false, const std::string& body = "");
// REQUEST_METHOD and QUERY_STRING.
std::string fastcgi_get(const std::string& query, bool keep_connection = false, const std::string& method = "GET");

// What came back for a request: the STDOUT stream, and whether END_REQUEST ended it.
struct fastcgi_answer {
    std::string out;
    bool ended = false;
};

// A client connection to a Unix or TCP socket.
class raw_connection {
public:
    static raw_connection unix_socket(const std::string& path);
    // To 127.0.0.1:port from the given loopback source address.
    static raw_connection tcp(int port, const std::string& source = "127.0.0.1");
    raw_connection(raw_connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    raw_connection& operator=(raw_connection&& other) noexcept;
    ~raw_connection();

    bool open() const { return fd_ >= 0; }
    // Sends all the bytes within the time; false when the peer closed or the time ran out.
    bool send(const std::string& bytes, int milliseconds = 2000);
    // Reads records until END_REQUEST, a close, or the time runs out.
    fastcgi_answer read_answer(int milliseconds = 5000);
    // Whether the peer closes (or resets) the connection within the time, discarding what it sends.
    bool closed_by_peer(int milliseconds);
    int fd() const { return fd_; }

private:
    explicit raw_connection(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::string pending_;  // read but not yet parsed
};

// Whether a Unix socket accepts connections within the time.
bool wait_for_unix_socket(const std::string& path, int milliseconds);

}  // namespace barimg_test
