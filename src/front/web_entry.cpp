#include "front/web_entry.hpp"

#include <fcgiapp.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "front/driver.hpp"
#include "front/http.hpp"

namespace barimg {
namespace {

// Reads what is left of a request's body, up to its end.
void drain(FCGX_Stream* in) {
    char buffer[4096];
    while (FCGX_GetStr(buffer, sizeof buffer, in) > 0) {
    }
}

}  // namespace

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

// A FastCGI process keeps the connections its web server asks it to keep
// (nginx's upstream keepalive), a thread for each, and draws one image at a
// time, so that the pool's size still bounds the CPU and memory it takes.
// One thread at least is always waiting for a new connection, so that a
// connection the web server opens is never left queued behind kept ones.
class fastcgi_server {
public:
    explicit fastcgi_server(long long pixel_cap) : pixel_cap_(pixel_cap) {}

    void start() {
        std::lock_guard lock(counts_);
        start_thread();
    }

    // Lets every thread finish the request it is on, then returns.
    void stop() {
        std::unique_lock lock(counts_);
        stopping_ = true;
        // A thread may be just about to block when its signal comes: send again until all are gone.
        while (!threads_.empty()) {
            for (pthread_t thread : threads_) pthread_kill(thread, wake_signal);
            stopped_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    // Interrupts a thread's accept or poll; its handler does nothing.
    static constexpr int wake_signal = SIGUSR2;

private:
    static constexpr std::size_t thread_cap = 64;
    static constexpr int idle_poll_ms = 1000;

    // A new thread counts as accepting from the start: were it not, a thread that
    // finished a request meanwhile would see none accepting and give up its connection.
    void start_thread() {  // with counts_ held
        ++accepting_;
        std::thread thread([this] { serve(); });
        threads_.insert(thread.native_handle());
        thread.detach();
    }

    bool stopping() {
        std::lock_guard lock(counts_);
        return stopping_;
    }

    // Waits on a kept connection for its next request; false when the web
    // server has closed it, when the process is stopping, or when it has
    // stayed idle while no thread is left to accept new connections.
    bool next_request_arrives(int fd) {
        for (;;) {
            pollfd waiting{fd, POLLIN, 0};
            const int ready = poll(&waiting, 1, idle_poll_ms);
            if (ready > 0) {
                char byte;
                return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
            }
            if (ready < 0 && errno != EINTR) return false;
            std::lock_guard lock(counts_);
            if (stopping_ || (ready == 0 && accepting_ == 0)) return false;
        }
    }

    void serve() {
        FCGX_Request request;
        bool accepting = true;  // counted in accepting_ (by start_thread, at first)
        // An interrupted accept returns, so that a stopping process is not held by it.
        if (FCGX_InitRequest(&request, 0, FCGI_FAIL_ACCEPT_ON_INTR) == 0) {
            for (;;) {
                if (request.ipcFd >= 0 && !next_request_arrives(request.ipcFd)) FCGX_Free(&request, 1);
                if (request.ipcFd < 0) {
                    std::lock_guard lock(counts_);
                    if (!accepting) ++accepting_;
                    accepting = true;
                    if (stopping_) break;
                }
                errno = 0;
                const int accepted = FCGX_Accept_r(&request);
                const int accept_error = errno;
                if (accepting) {
                    std::lock_guard lock(counts_);
                    --accepting_;
                    accepting = false;
                    if (accepted >= 0 && accepting_ == 0 && threads_.size() < thread_cap) start_thread();
                }
                if (accepted < 0) {
                    if (accept_error == EINTR && !stopping()) continue;
                    break;
                }
                answer(request);
            }
            FCGX_Free(&request, 1);
        }
        std::lock_guard lock(counts_);
        if (accepting) --accepting_;
        threads_.erase(pthread_self());
        if (threads_.empty()) {
            stopped_.notify_all();
            // None left to accept: the process ends, as a stop would end it.
            if (!stopping_) kill(getpid(), SIGTERM);
        }
    }

    void answer(FCGX_Request& request) {
        http_request http;
        http.method = FCGX_GetParam("REQUEST_METHOD", request.envp);
        http.query = FCGX_GetParam("QUERY_STRING", request.envp);
        http.if_none_match = FCGX_GetParam("HTTP_IF_NONE_MATCH", request.envp);
        http.pixel_cap = pixel_cap_;
        std::string bytes;
        {
            std::lock_guard lock(drawing_);
            bytes = http_answer(http).bytes;
        }
        // A client that went away fails the write; its request is finished all the same.
        FCGX_PutStr(bytes.data(), static_cast<int>(bytes.size()), request.out);
        // The whole request is read, a body nobody asked for too: a kept connection then
        // starts clean at the next request, and a closed one loses nothing (no unread
        // bytes, so no reset).
        drain(request.in);
        if (request.keepConnection) {
            std::lock_guard lock(counts_);
            // Kept only while another thread accepts; else this one must go back to it.
            if (stopping_ || accepting_ == 0) request.keepConnection = 0;
        }
        // Closed at once: libfcgi would otherwise shut the connection down and wait for
        // the web server to hang up first, a wakeup more per request.
        if (!request.keepConnection) FCGX_Detach(&request);
        FCGX_Finish_r(&request);
    }

    const long long pixel_cap_;
    std::mutex drawing_;
    std::mutex counts_;
    std::condition_variable stopped_;
    std::set<pthread_t> threads_;
    int accepting_ = 0;
    bool stopping_ = false;
};

void ignore_signal(int) {}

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
    const long long pixel_cap = server_pixel_cap(std::getenv("BARIMG_MAX_PIXELS"));
    if (FCGX_Init() != 0) return 1;
    // SIGTERM and SIGUSR1 (libfcgi's graceful stop) reach this thread alone, by
    // sigwait; the serving threads, which inherit the mask, finish their request first.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    struct sigaction wake = {};
    wake.sa_handler = ignore_signal;  // without SA_RESTART, so that accept and poll return
    sigemptyset(&wake.sa_mask);
    sigaction(fastcgi_server::wake_signal, &wake, nullptr);

    fastcgi_server server(pixel_cap);
    server.start();
    int received = 0;
    sigwait(&stop_signals, &received);
    server.stop();
    return 0;
}

}  // namespace barimg
