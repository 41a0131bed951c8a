#include "front/web_entry.hpp"

#include <arpa/inet.h>
#include <fastcgi.h>
#include <fcgiapp.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "front/driver.hpp"
#include "front/fastcgi_request.hpp"
#include "front/http.hpp"
#include "front/integers.hpp"

namespace barimg {

bool started_as_fastcgi() { return !FCGX_IsCGI(); }

int serve_cgi() {
    http_request request;
    request.method = std::getenv("REQUEST_METHOD");
    request.query = std::getenv("QUERY_STRING");
    request.if_none_match = std::getenv("HTTP_IF_NONE_MATCH");
    request.pixel_cap = server_pixel_cap(std::getenv("BARIMG_MAX_PIXELS"));
    const http_response answer = http_answer(request);
    // Once the answer's bytes may have gone out in part, nothing can follow them.
    if (!write_and_flush(stdout, answer.bytes)) return 1;
    return answer.status >= 400 ? 1 : 0;
}

namespace {

using steady = std::chrono::steady_clock;
constexpr steady::time_point no_deadline = steady::time_point::max();

// Event loops of a process: each accepts, waits on its connections and
// answers, one drawing at a time across them all, so that one loop's reads
// and writes go on while another draws.
constexpr std::size_t loop_count = 4;
// Long answers written at once, a thread each, in each loop.
constexpr std::size_t worker_cap = 16;
// Connections kept open for their web server, at most (fewer when the
// process may open fewer than four times as many files).
constexpr std::size_t connection_cap = 1024;
// How often deadlines are looked at while any runs.
constexpr auto sweep_interval = std::chrono::milliseconds(100);
// How long accepting rests when the process is out of file descriptors.
constexpr auto accept_pause = std::chrono::milliseconds(100);
// Connections accepted, and records discarded, per turn of the loop, so that
// no one connection holds the others up.
constexpr int accepts_per_turn = 64;
constexpr int discards_per_turn = 16;
// Bytes the receive queue must hold for a whole request to lie in it.
constexpr std::size_t request_window = fastcgi_head_limit + fastcgi_body_limit;

constexpr std::uint32_t connection_events = EPOLLIN | EPOLLRDHUP | EPOLLET;

// How long a request's head and body may take to arrive, and its answer to
// be written: BARIMG_REQUEST_TIMEOUT seconds, 1 to 3600, 5 when unset or unreadable.
steady::duration request_time(const char* setting) {
    const std::optional<long long> seconds = setting ? read_digits(setting, 3600) : std::nullopt;
    return std::chrono::seconds(seconds && *seconds > 0 ? *seconds : 5);
}

// FCGI_WEB_SERVER_ADDRS, as libfcgi reads it: the addresses, separated by
// commas, that may connect over TCP (IPv4 or IPv6); unset or empty, any may.
class web_server_addresses {
public:
    explicit web_server_addresses(const char* list) {
        if (!list || !*list) return;
        restricted_ = true;
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string entry(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            entry.erase(0, entry.find_first_not_of(" \t"));
            entry.erase(entry.find_last_not_of(" \t") + 1);
            in6_addr address{};
            in_addr v4{};
            if (inet_pton(AF_INET, entry.c_str(), &v4) == 1)
                allowed_.push_back(mapped(v4));
            else if (inet_pton(AF_INET6, entry.c_str(), &address) == 1)
                allowed_.push_back(address);
        }
    }

    bool allows(const sockaddr_storage& peer) const {
        if (!restricted_ || peer.ss_family == AF_UNIX) return true;
        in6_addr address{};
        if (peer.ss_family == AF_INET)
            address = mapped(reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
        else if (peer.ss_family == AF_INET6)
            address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        else
            return false;
        return std::any_of(allowed_.begin(), allowed_.end(),
                           [&](const in6_addr& a) { return std::memcmp(&a, &address, sizeof a) == 0; });
    }

private:
    static in6_addr mapped(in_addr v4) {  // ::ffff:a.b.c.d
        in6_addr address{};
        address.s6_addr[10] = address.s6_addr[11] = 0xff;
        std::memcpy(&address.s6_addr[12], &v4, sizeof v4);
        return address;
    }

    bool restricted_ = false;
    std::vector<in6_addr> allowed_;
};

// What a FastCGI process is told by its configuration.
struct server_settings {
    long long pixel_cap;
    steady::duration request_time;
    std::size_t connection_cap;
    web_server_addresses web_servers;
};

// What a process's loops share.
struct shared_state {
    std::mutex drawing;                       // one image at a time
    std::atomic<std::size_t> connections{0};  // open, for the cap
    int stop = -1;                            // an eventfd, readable once the process stops
    std::atomic<int> status{0};
};

enum class phase {
    waiting,    // for a request to arrive whole: the loop's
    writing,    // an answer too long to write at once: a worker's
    lingering,  // answered, its unread body discarded until the web server closes: the loop's
};

struct connection {
    int fd = -1;
    std::uint64_t key = 0;  // generation and descriptor, as epoll reports it
    phase at = phase::waiting;
    bool may_keep = false;  // accepted below the cap
    bool kept = false;      // has been answered once and is kept for the next request
    steady::time_point deadline = no_deadline;
    std::size_t wanted = FCGI_HEADER_LEN;  // bytes to wait for before looking again
    request_scan request;
    bool more_after = false;  // bytes follow the request: not a connection to keep
    bool timed_out = false;   // its answer took too long to write and was cut off
    // writing: the request as libfcgi read it, and the answer
    std::unique_ptr<FCGX_Request> fastcgi;
    std::string answer;
};

// Writes an answer through libfcgi and ends its request there; the
// connection stays the server's. A whole request's body lies in the queue:
// it is read to its end, so that a kept connection starts clean at the next
// request. Whether the answer went out whole (libfcgi closes its descriptor
// of the connection on a failed write).
bool send_answer(FCGX_Request& request, std::string_view answer, bool body_whole) {
    FCGX_PutStr(answer.data(), static_cast<int>(answer.size()), request.out);
    std::array<char, 4096> body;
    if (body_whole)
        while (FCGX_GetStr(body.data(), static_cast<int>(body.size()), request.in) > 0) {
        }
    request.keepConnection = 1;
    request.detached = 1;
    FCGX_Finish_r(&request);
    const bool answered = request.ipcFd >= 0;
    if (answered) close(request.ipcFd);
    request.ipcFd = -1;
    return answered;
}

// A FastCGI server that owns its connections. One loop (the thread that
// called run) accepts, watches every waiting connection with epoll and
// keeps the deadlines. It looks at a request where it lies, in the receive
// queue, and only once the request is there whole does libfcgi read it,
// without waiting, over a duplicate of the connection's descriptor. The
// loop draws the answer, one image at a time, and writes it when it fits in
// the socket's free send space; a longer one is written by a worker thread,
// which may wait on the web server within the answer's deadline. So a
// client that stalls costs a connection and no thread, and accepting never
// waits behind a connection's reading.
class fastcgi_server {
public:
    fastcgi_server(int listener, const server_settings& settings, shared_state& shared)
        : listener_(listener), settings_(settings), shared_(shared) {}

    // Serves until the shared stop comes; then every answer begun is finished.
    void run();

private:
    static constexpr std::uint64_t listener_key = 0;
    static constexpr std::uint64_t stop_key = 1;

    void accept_connections(steady::time_point now);
    void look(connection& c, std::uint32_t events, steady::time_point now);
    void serve(connection& c);
    void discard(connection& c);
    void sweep(steady::time_point now);
    void begin_stop();
    void close_connection(connection& c);
    void close_locked(connection& c);
    void finish(connection& c, bool answered);
    void work();
    void set_deadline(connection& c, steady::time_point deadline) {  // with mutex_ held
        c.deadline = deadline;
        next_deadline_ = std::min(next_deadline_, deadline);
    }

    const int listener_;
    const server_settings& settings_;
    shared_state& shared_;
    // The loop's own:
    int epoll_ = -1;
    std::vector<char> window_ = std::vector<char>(request_window);  // peeks and discards
    std::unique_ptr<FCGX_Request> fastcgi_ = std::make_unique<FCGX_Request>();
    std::uint32_t generation_ = 0;
    steady::time_point accept_resumes_ = steady::time_point::min();
    bool accepting_ = true;

    std::mutex mutex_;  // the map and every connection's phase; all below
    std::unordered_map<int, connection> connections_;
    std::deque<connection*> ready_;
    std::condition_variable ready_changed_;
    std::vector<std::thread> workers_;
    std::size_t idle_workers_ = 0;
    std::size_t writing_ = 0;
    steady::time_point next_deadline_ = no_deadline;  // none is earlier
    bool stopping_ = false;
    bool workers_done_ = false;
};

void fastcgi_server::run() {
    FCGX_InitRequest(fastcgi_.get(), -1, 0);  // no listening socket: libfcgi never accepts
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event listen_event{EPOLLIN | EPOLLEXCLUSIVE, {.u64 = listener_key}};
    epoll_event stop_event{EPOLLIN, {.u64 = stop_key}};
    if (epoll_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen_event) != 0 ||
        epoll_ctl(epoll_, EPOLL_CTL_ADD, shared_.stop, &stop_event) != 0) {
        if (epoll_ >= 0) close(epoll_);
        shared_.status = 1;
        kill(getpid(), SIGTERM);  // the process stops as a stop signal would stop it
        return;
    }
    std::vector<epoll_event> events(256);
    steady::time_point last_sweep = steady::now();
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            if (stopping_ && connections_.empty()) break;
            // A writing connection's deadline is kept by the loop too: look while any writes.
            steady::time_point wake = next_deadline_;
            if (writing_ > 0 || stopping_) wake = std::min(wake, last_sweep + sweep_interval);
            if (!accepting_ && !stopping_) wake = std::min(wake, accept_resumes_);
            if (wake != no_deadline) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - steady::now()).count();
                timeout = static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
            }
        }
        const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeout);
        if (count < 0 && errno != EINTR) {  // nothing to wait with: the process stops
            shared_.status = 1;
            kill(getpid(), SIGTERM);
            begin_stop();
            std::this_thread::sleep_for(sweep_interval);
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == listener_key) {
                accept_connections(steady::now());
                continue;
            }
            if (key == stop_key) {
                epoll_ctl(epoll_, EPOLL_CTL_DEL, shared_.stop, nullptr);  // it stays readable
                begin_stop();
                continue;
            }
            connection* c = nullptr;
            {
                std::lock_guard lock(mutex_);
                const auto found = connections_.find(static_cast<int>(key & 0xffffffff));
                // A writing connection's worker hands it back re-armed, and what came meanwhile is reported then.
                if (found != connections_.end() && found->second.key == key && found->second.at != phase::writing)
                    c = &found->second;
            }
            if (c && c->at == phase::waiting)
                look(*c, events[i].events, steady::now());
            else if (c)
                discard(*c);
        }
        const steady::time_point now = steady::now();
        if (!accepting_ && !stopping_ && now >= accept_resumes_) {
            epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen_event);
            accepting_ = true;
        }
        bool due = now - last_sweep >= sweep_interval;
        if (!due) {
            std::lock_guard lock(mutex_);
            due = now >= next_deadline_;
        }
        if (due) {
            sweep(now);
            last_sweep = now;
        }
    }
    {
        std::lock_guard lock(mutex_);
        workers_done_ = true;
    }
    ready_changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    close(epoll_);
}

void fastcgi_server::accept_connections(steady::time_point now) {
    for (int i = 0; i < accepts_per_turn; ++i) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // Non-blocking: the loop never waits on a connection; a worker writing a long answer may.
        const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            switch (errno) {
                case EAGAIN:  // another process of the pool took it
                    return;
                case EINTR:
                case ECONNABORTED:
                case EPROTO:
                case ENETDOWN:
                case ENOPROTOOPT:
                case EHOSTDOWN:
                case ENONET:
                case EHOSTUNREACH:
                case EOPNOTSUPP:
                case ENETUNREACH:
                    continue;
                case EMFILE:
                case ENFILE:
                case ENOBUFS:
                case ENOMEM:
                    // Out of descriptors: rest a moment instead of spinning; deadlines free some.
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
                    accepting_ = false;
                    accept_resumes_ = now + accept_pause;
                    return;
                default:  // the listening socket is gone: the process stops
                    shared_.status = 1;
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
                    accepting_ = false;
                    accept_resumes_ = steady::time_point::max();
                    kill(getpid(), SIGTERM);
                    return;
            }
        }
        if (!settings_.web_servers.allows(peer)) {
            close(fd);
            continue;
        }
        if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) {
            const int on = 1;  // answers go out whole: no waiting for replies that never come
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        std::lock_guard lock(mutex_);
        connection& c = connections_[fd];
        c = connection{};
        c.fd = fd;
        c.key = std::uint64_t{++generation_ == 0 ? ++generation_ : generation_} << 32 | static_cast<std::uint32_t>(fd);
        c.may_keep = shared_.connections.fetch_add(1) < settings_.connection_cap;
        set_deadline(c, now + settings_.request_time);
        epoll_event event{connection_events, {.u64 = c.key}};
        // Reported at once when the request is already there.
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) close_locked(c);
    }
}

// A waiting connection received bytes or was shut down.
void fastcgi_server::look(connection& c, std::uint32_t events, steady::time_point now) {
    int queued = 0;
    if (ioctl(c.fd, FIONREAD, &queued) != 0) return close_connection(c);
    const bool hung_up = (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
    if (queued > 0) {
        // A kept connection's next request: its time runs from its first byte.
        if (c.kept && c.deadline == no_deadline) {
            std::lock_guard lock(mutex_);
            set_deadline(c, now + settings_.request_time);
        }
        // Peek only once what is wanted has come, so that a request is looked at about once a record.
        if (static_cast<std::size_t>(queued) >= c.wanted) {
            const ssize_t peeked =
                recv(c.fd, window_.data(), std::min<std::size_t>(queued, window_.size()), MSG_PEEK | MSG_DONTWAIT);
            if (peeked <= 0) return close_connection(c);
            c.request = scan_fastcgi_request(std::string_view(window_.data(), static_cast<std::size_t>(peeked)));
            switch (c.request.state) {
                case request_state::refused:
                    return close_connection(c);
                case request_state::whole:
                    c.more_after = static_cast<std::size_t>(peeked) > c.request.length;
                    return serve(c);
                case request_state::body_too_long:
                    return serve(c);
                case request_state::partial_head:
                case request_state::partial_body:
                    c.wanted = c.request.wanted;
                    break;
            }
        }
    }
    if (!hung_up) return;
    // The web server has stopped sending: an unfinished body is answered all the same.
    if (c.request.state == request_state::partial_body) {
        c.request.state = request_state::body_too_long;
        return serve(c);
    }
    close_connection(c);
}

// Whether this many bytes, framed in records, fit in the socket's free send
// space, with room to spare for the kernel's bookkeeping: then writing them
// cannot wait.
bool fits_at_once(int fd, std::size_t bytes) {
    int buffer = 0;
    int queued = 0;
    socklen_t size = sizeof buffer;
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, &size) != 0 || ioctl(fd, SIOCOUTQ, &queued) != 0) return false;
    const std::size_t framed = bytes + bytes / 1024 + 64;  // a header and padding per 8 KiB, END_REQUEST
    return queued < buffer && 2 * framed <= static_cast<std::size_t>(buffer - queued);
}

// Reads the whole request through libfcgi and draws its answer; writes it,
// or hands it to a worker when it is too long to write at once.
void fastcgi_server::serve(connection& c) {
    FCGX_Request& request = *fastcgi_;
    // libfcgi gets a descriptor of its own, and closes it when a write fails; the
    // connection's stays open until the loop or a worker closes it.
    request.ipcFd = fcntl(c.fd, F_DUPFD_CLOEXEC, 0);
    if (request.ipcFd < 0) return close_connection(c);
    request.keepConnection = 1;  // or FCGX_Accept_r would close it before reading
    request.detached = 1;        // a plain close: libfcgi's own lingering close would wait on the client
    if (FCGX_Accept_r(&request) < 0) return close_connection(c);  // it had closed its descriptor then

    http_request http;
    http.method = FCGX_GetParam("REQUEST_METHOD", request.envp);
    http.query = FCGX_GetParam("QUERY_STRING", request.envp);
    http.if_none_match = FCGX_GetParam("HTTP_IF_NONE_MATCH", request.envp);
    http.pixel_cap = settings_.pixel_cap;
    http_response response;
    {
        std::lock_guard drawing(shared_.drawing);
        response = http_answer(http);
    }
    if (!fits_at_once(c.fd, response.bytes.size())) {
        std::lock_guard lock(mutex_);
        c.fastcgi = std::exchange(fastcgi_, std::make_unique<FCGX_Request>());
        FCGX_InitRequest(fastcgi_.get(), -1, 0);
        c.answer = std::move(response.bytes);
        c.at = phase::writing;
        set_deadline(c, steady::now() + settings_.request_time);
        ++writing_;
        ready_.push_back(&c);
        if (ready_.size() <= idle_workers_)
            ready_changed_.notify_one();
        else if (workers_.size() < worker_cap)
            workers_.emplace_back([this] { work(); });
        return;
    }
    const bool answered = send_answer(request, response.bytes, c.request.state == request_state::whole);
    std::lock_guard lock(mutex_);
    finish(c, answered);
}

// A lingering connection's unread body, thrown away.
void fastcgi_server::discard(connection& c) {
    for (int i = 0; i < discards_per_turn; ++i) {
        const ssize_t got = recv(c.fd, window_.data(), window_.size(), MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return close_connection(c);
        if (got < 0 && errno == EAGAIN) return;
    }
    // More is queued: the next turn goes on.
    epoll_event event{connection_events, {.u64 = c.key}};
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &event) != 0) close_connection(c);
}

// Closes what has waited too long and cuts off answers that take too long to
// write; finds the next deadline.
void fastcgi_server::sweep(steady::time_point now) {
    steady::time_point next = no_deadline;
    std::vector<connection*> expired;
    {
        std::lock_guard lock(mutex_);
        for (auto& [fd, c] : connections_) {
            if (c.deadline > now) {
                next = std::min(next, c.deadline);
            } else if (c.at != phase::writing) {
                expired.push_back(&c);
            } else if (!c.timed_out) {
                // Its blocked write returns, and the worker closes it.
                shutdown(c.fd, SHUT_RDWR);
                c.timed_out = true;
            }
        }
        next_deadline_ = next;
    }
    for (connection* c : expired) {
        if (c->at == phase::waiting && c->request.state == request_state::partial_body) {
            c->request.state = request_state::body_too_long;
            serve(*c);
        } else {
            close_connection(*c);
        }
    }
}

// No new connection, no new request: the waiting connections close, the
// answers being written are finished.
void fastcgi_server::begin_stop() {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    if (accepting_) epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
    accepting_ = false;
    for (auto it = connections_.begin(); it != connections_.end();) {
        connection& c = (it++)->second;
        if (c.at == phase::waiting) close_locked(c);
    }
}

void fastcgi_server::close_connection(connection& c) {
    std::lock_guard lock(mutex_);
    close_locked(c);
}

void fastcgi_server::close_locked(connection& c) {
    close(c.fd);  // which takes it out of epoll: no other descriptor refers to it
    connections_.erase(c.fd);
    shared_.connections.fetch_sub(1);
}

// A connection's answer is out: kept for the web server's next request, or
// closed, or, with body bytes unread, lingering (with mutex_ held).
void fastcgi_server::finish(connection& c, bool answered) {
    if (!answered || c.timed_out) return close_locked(c);
    const bool read_whole = c.request.state == request_state::whole && !c.more_after;
    // Only a connection accepted below the cap is kept: one kept is never dropped.
    const bool keep = read_whole && c.request.keep_connection && c.may_keep && !stopping_;
    c.request = {};
    c.wanted = FCGI_HEADER_LEN;
    c.deadline = no_deadline;
    const phase was = std::exchange(c.at, phase::waiting);
    if (keep) c.kept = true;
    if (!keep && read_whole) return close_locked(c);
    if (!keep) {
        // Bytes left unread would make the close a reset, which may cost the web
        // server the answer: the answer ends with a FIN, and what else comes is
        // thrown away until the web server closes, or the time is up.
        shutdown(c.fd, SHUT_WR);
        c.at = phase::lingering;
        set_deadline(c, steady::now() + settings_.request_time);
    }
    // Back from a worker, or lingering with bytes queued: report to the loop what is
    // queued already, and what comes next.
    epoll_event event{connection_events, {.u64 = c.key}};
    if ((was == phase::writing || c.at == phase::lingering) && epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &event) != 0)
        close_locked(c);
}

// Writes long answers: the connection blocking, within its deadline.
void fastcgi_server::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_workers_;
        ready_changed_.wait(lock, [this] { return !ready_.empty() || workers_done_; });
        --idle_workers_;
        if (ready_.empty()) return;
        connection& c = *ready_.front();
        ready_.pop_front();
        lock.unlock();
        FCGX_Request& request = *c.fastcgi;
        const int flags = fcntl(c.fd, F_GETFL);
        fcntl(c.fd, F_SETFL, flags & ~O_NONBLOCK);
        const bool answered = send_answer(request, c.answer, c.request.state == request_state::whole);
        fcntl(c.fd, F_SETFL, flags);
        c.fastcgi.reset();
        c.answer = std::string();
        lock.lock();
        --writing_;
        finish(c, answered);
    }
}

}  // namespace

int serve_fastcgi() {
    // A long-running process draws image after image: keep the heap it has
    // grown instead of trimming it after each and growing it again, keep
    // large images off fresh mmaps, and keep one heap for all its threads,
    // since they draw one at a time.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_ARENA_MAX, 1);
    if (FCGX_Init() != 0) return 1;

    // SIGTERM and SIGUSR1 (libfcgi's graceful stop) reach this thread alone, by
    // sigwait; blocked in every other thread, they interrupt no read or write.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    const int listener = FCGI_LISTENSOCK_FILENO;
    // Accepting never waits: the pool's other processes take connections from the same socket.
    fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
    // A whole request must fit in a connection's receive queue to be looked at there.
    int receive_buffer = 0;
    socklen_t size = sizeof receive_buffer;
    const int wanted_buffer = static_cast<int>(2 * request_window);
    if (getsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receive_buffer, &size) == 0 && receive_buffer < wanted_buffer)
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &wanted_buffer, sizeof wanted_buffer);

    // Kept connections may take a quarter of the files the process may open,
    // leaving the rest to new connections, the workers' duplicates and the libraries.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t wanted_files = 4 * connection_cap;
    if (files.rlim_cur < wanted_files && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min(files.rlim_max, wanted_files);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    server_settings settings{server_pixel_cap(std::getenv("BARIMG_MAX_PIXELS")),
                             request_time(std::getenv("BARIMG_REQUEST_TIMEOUT")),
                             std::min<std::size_t>(connection_cap, files.rlim_cur / 4),
                             web_server_addresses(std::getenv("FCGI_WEB_SERVER_ADDRS"))};
    shared_state shared;
    shared.stop = eventfd(0, EFD_CLOEXEC);
    if (shared.stop < 0) return 1;
    std::vector<std::unique_ptr<fastcgi_server>> loops;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < loop_count; ++i) {
        loops.push_back(std::make_unique<fastcgi_server>(listener, settings, shared));
        threads.emplace_back([&loop = *loops.back()] { loop.run(); });
    }
    int received = 0;
    sigwait(&stop_signals, &received);
    const std::uint64_t one = 1;
    if (write(shared.stop, &one, sizeof one) != sizeof one) shared.status = 1;
    for (std::thread& thread : threads) thread.join();
    close(shared.stop);
    return shared.status;
}

}  // namespace barimg
