/*
 * Builds FastCGI records as byte strings and exchanges them over sockets under time limits. The
 * builders nest: a request is a begin record, name-value pairs packed into PARAMS content and body
 * chunks, joined into one string for raw_connection::send. In the other direction read_answer cuts
 * the received bytes back into records and leaves what it has not used in pending_ for its next
 * call. The timed loops fix a deadline once and give poll only what remains of it, so many small
 * steps cannot stretch the limit.
 */
#include "support/fastcgi_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace barimg_test {
namespace {

using steady = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as a wait without limit. Once the deadline
// has passed, 0 makes poll check and return at once.
int remaining_ms(steady::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Lengths below 128 take one byte; longer ones take four, high byte first, with the top bit set to
// tell the two forms apart. 300 becomes 80 00 01 2c.
std::string length_bytes(std::size_t length) {
    if (length < 0x80) return std::string(1, static_cast<char>(length));
    const auto l = static_cast<unsigned long>(length) | 0x80000000UL;
    return {static_cast<char>(l >> 24), static_cast<char>(l >> 16), static_cast<char>(l >> 8), static_cast<char>(l)};
}

}  // namespace

// The id and content length go out high byte first: id 1 with 300 content bytes puts 00 01 and 01
// 2c in the header. The length leaves out the padding, which has its own byte and follows the
// content.
std::string fastcgi_record(int type, int request_id, const std::string& content, int padding) {
    std::string r = {1,
                     static_cast<char>(type),
                     static_cast<char>(request_id >> 8),
                     static_cast<char>(request_id),
                     static_cast<char>(content.size() >> 8),
                     static_cast<char>(content.size()),
                     static_cast<char>(padding),
                     0};
    return r + content + std::string(static_cast<std::size_t>(padding), '\0');
}

std::string fastcgi_pair(const std::string& name, const std::string& value) {
    // Both lengths come before both strings: QUERY_STRING with a=1 is 0c 03 and then the 15
    // characters.
    return length_bytes(name.size()) + length_bytes(value.size()) + name + value;
}

// The body is listed char by char because a C string would end at its first zero byte.
std::string fastcgi_begin(int request_id, bool keep_connection) {
    // role FCGI_RESPONDER (2 bytes), flags, 5 reserved
    return fastcgi_record(fcgi::begin_request, request_id,
                          std::string{0, 1, keep_connection ? '\1' : '\0', 0, 0, 0, 0, 0});
}

// All records carry request id 1. The encoded pairs share one PARAMS record, so together they must
// fit the 65,535 bytes a record can hold.
std::string fastcgi_request(const std::vector<std::pair<std::string, std::string>>& parameters, bool keep_connection,
                            const std::string& body) {
    std::string pairs;
    for (const auto& [name, value] : parameters) pairs += fastcgi_pair(name, value);
    std::string r = fastcgi_begin(1, keep_connection) + fastcgi_record(fcgi::params, 1, pairs) +
                    fastcgi_record(fcgi::params, 1, "");
    // Chunks of 32768 stay within the 16-bit length field: a body of 70000 bytes goes out as
    // 32768, 32768 and 4464. An empty body skips the loop and leaves just the record that ends the
    // stream.
    for (std::size_t at = 0; at < body.size(); at += 32768)
        r += fastcgi_record(fcgi::stdin_stream, 1, body.substr(at, 32768));
    return r + fastcgi_record(fcgi::stdin_stream, 1, "");
}

std::string fastcgi_get(const std::string& query, bool keep_connection, const std::string& method) {
    return fastcgi_request({{"REQUEST_METHOD", method}, {"QUERY_STRING", query}}, keep_connection);
}

// A refused connection gives an object whose open() is false, not an exception;
// wait_for_unix_socket relies on that to try again.
raw_connection raw_connection::unix_socket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of the array, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return raw_connection(-1);
    }
    return raw_connection(fd);
}

raw_connection raw_connection::tcp(int port, const std::string& source) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding before connecting fixes the address the server sees as its client. The source port
    // is left 0, so the kernel picks one.
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return raw_connection(-1);
    }
    return raw_connection(fd);
}

raw_connection& raw_connection::operator=(raw_connection&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        // Leaving -1 behind keeps the other object's destructor from closing the descriptor now
        // owned here.
        fd_ = std::exchange(other.fd_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

raw_connection::~raw_connection() {
    if (fd_ >= 0) close(fd_);
}

bool raw_connection::send(const std::string& bytes, int milliseconds) {
    const steady::time_point deadline = steady::now() + std::chrono::milliseconds(milliseconds);
    for (std::size_t at = 0; at < bytes.size();) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, remaining_ms(deadline)) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program. MSG_DONTWAIT sends what fits and returns, so a full socket
        // buffer leads back to poll and its deadline.
        const ssize_t sent = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (sent > 0) at += static_cast<std::size_t>(sent);
    }
    return true;
}

fastcgi_answer raw_connection::read_answer(int milliseconds) {
    const steady::time_point deadline = steady::now() + std::chrono::milliseconds(milliseconds);
    fastcgi_answer answer;
    std::array<char, 65536> buffer;
    for (;;) {
        // Buffered records are parsed before any wait, since an earlier read may already have
        // brought in the start of this answer, or all of it.
        while (pending_.size() >= 8) {
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pending_[i]); };
            const std::size_t content = std::size_t{byte(4)} << 8 | byte(5);
            // Length bytes 01 2c with 4 bytes of padding give 8 + 300 + 4 = 312. Until that many
            // bytes are there, the record stays in pending_ and more is read.
            const std::size_t length = 8 + content + byte(6);
            if (pending_.size() < length) break;
            const int type = byte(1);
            // Records of other types are dropped without a trace in the answer, and request ids
            // are not compared.
            if (type == fcgi::stdout_stream) answer.out += pending_.substr(8, content);
            pending_.erase(0, length);
            if (type == fcgi::end_request) {
                answer.ended = true;
                return answer;
            }
        }
        pollfd p{fd_, POLLIN, 0};
        // A timeout returns the output gathered so far with ended still false, as a close or an
        // error does below.
        if (poll(&p, 1, remaining_ms(deadline)) <= 0) return answer;
        const ssize_t got = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return answer;
        if (got > 0) pending_.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// Data must be read away first, because recv reports a close with 0 only after the bytes sent
// before it. A reset shows up as an error and counts as closed too.
bool raw_connection::closed_by_peer(int milliseconds) {
    const steady::time_point deadline = steady::now() + std::chrono::milliseconds(milliseconds);
    std::array<char, 65536> buffer;
    for (;;) {
        pollfd p{fd_, POLLIN | POLLRDHUP, 0};
        if (poll(&p, 1, remaining_ms(deadline)) <= 0) return false;
        const ssize_t got = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
}

bool wait_for_unix_socket(const std::string& path, int milliseconds) {
    const steady::time_point deadline = steady::now() + std::chrono::milliseconds(milliseconds);
    while (steady::now() < deadline) {
        // Each try is a real connection, closed again as soon as the temporary object goes.
        if (raw_connection::unix_socket(path).open()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace barimg_test
