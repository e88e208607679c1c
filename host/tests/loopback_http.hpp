/*
 * The server binds a listening socket to a port the system picks, and an acceptor thread starts
 * one worker per connection. Each worker reads the head up to the blank line, parses the request
 * line and headers into a LoopbackRequest, reads as much body as Content-Length asks for and
 * records a copy under the mutex. It then hands the request and a LoopbackConnection wrapping the
 * socket to the handler. The destructor stops accepting and joins every thread, so each handler
 * has to return before the server can go away.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for host tests: every connection runs the test's handler on a thread of
// its own, which writes whatever raw response (or misbehaviour) the test needs. One request per connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace nookpane {

struct LoopbackRequest {
    std::string method;
    std::string target;  // as sent: a path, or a whole address when asked through a proxy
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (ASCII case ignored), or "" when there is none.
    std::string header(std::string_view name) const {
        // Both sides are lowercased on every comparison; has_header uses strncasecmp instead.
        auto lower = [](std::string s) {
            for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            return s;
        };
        for (const auto& [k, v] : headers)
            if (lower(k) == lower(std::string(name))) return v;
        return {};
    }
    bool has_header(std::string_view name) const {
        for (const auto& [k, v] : headers)
            if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return true;
        return false;
    }
};

class LoopbackConnection {
public:
    explicit LoopbackConnection(int fd) : fd_(fd) {}
    // False once the client has gone away.
    bool send(std::string_view data) {
        while (!data.empty()) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; send then fails and the
            // method returns false. The loop covers partial writes.
            ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(size_t(n));
        }
        return true;
    }
    // Waits until the client closes its end, at most `limit`.
    void wait_for_close(std::chrono::milliseconds limit) {
        pollfd p{fd_, POLLIN, 0};
        char buf[256];
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Polls in 20 ms slices; a readable socket whose non-blocking recv gives 0 (closed) or
            // an error ends the wait, while data the client still sends is read and dropped.
            if (::poll(&p, 1, 20) > 0 && ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) <= 0) return;
        }
    }
    // A complete response with a Content-Length and the connection closed after it.
    bool respond(int status, std::string_view body, std::string_view extra_headers = {}) {
        // The reason phrase is a fixed X; extra_headers go just before the blank line, so each
        // header in it must end with its own \r\n.
        return send("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n" + std::string(extra_headers) + "\r\n" + std::string(body));
    }

private:
    int fd_;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<void(const LoopbackRequest&, LoopbackConnection&)>;

    // `host`: a loopback address such as 127.0.0.2, for tests that need two different server addresses.
    explicit LoopbackHttpServer(Handler handler, const char* host = "127.0.0.1")
        : handler_(std::move(handler)), host_(host) {
        // addr starts zeroed, so the port is 0 and the system picks a free one; getsockname reads
        // it back below.
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        ::inet_pton(AF_INET, host, &addr.sin_addr);
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_fd_, 64);
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, once port_ is known.
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    ~LoopbackHttpServer() {
        // Shutting down and closing the listening socket makes the blocked accept4 fail, which
        // ends accept_loop.
        stopping_ = true;
        ::shutdown(listen_fd_, SHUT_RDWR);
        ::close(listen_fd_);
        // Joined first, so workers_ no longer grows.
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : workers_) t.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path = "/") const {
        return "http://" + host_ + ":" + std::to_string(port_) + std::string(path);
    }
    // Returns a copy, so a test may read it while workers are still adding.
    std::vector<LoopbackRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void accept_loop() {
        while (!stopping_) {
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // Any accept failure ends the loop, including the one the destructor's shutdown
            // causes.
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string data;
        char buf[4096];
        size_t head_end;
        // Reads until the end of the header block is in the buffer; a client that closes earlier
        // gets no handler call and leaves no recorded request.
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            data.append(buf, size_t(n));
        }
        LoopbackRequest req;
        std::string_view head(data.data(), head_end);
        size_t line_end = head.find("\r\n");
        std::string_view first = head.substr(0, line_end);
        // The target lies between the first and last space, which keeps HTTP/1.1 out of it; the
        // version itself is not stored.
        size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
        req.method = std::string(first.substr(0, sp1));
        req.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
        // Each pass takes the next CRLF-delimited line; lines without a colon are skipped, and
        // only leading spaces of a value are trimmed.
        while (line_end != std::string_view::npos && line_end < head.size()) {
            size_t start = line_end + 2;
            line_end = head.find("\r\n", start);
            std::string_view line = head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
            if (auto colon = line.find(':'); colon != std::string_view::npos) {
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                req.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
            }
        }
        // Bytes that arrived after the head in the same reads start the body.
        req.body = data.substr(head_end + 4);
        if (auto length = req.header("Content-Length"); !length.empty()) {
            // Reads until the body has at least Content-Length bytes or the client stops; without
            // Content-Length only what came with the head is kept.
            size_t want = std::stoul(length);
            while (req.body.size() < want) {
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.body.append(buf, size_t(n));
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Recorded before the handler runs, so requests() already shows it while the handler
            // is still answering.
            requests_.push_back(req);
        }
        LoopbackConnection conn(fd);
        // Once the handler returns, the socket is shut for writing and closed, whether or not the
        // handler responded.
        handler_(req, conn);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    Handler handler_;
    std::string host_;
    int listen_fd_ = -1;
    int port_ = 0;
    // Checked by accept_loop between accepts.
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    // Never pruned: every worker thread stays here until the destructor joins it.
    std::vector<std::thread> workers_;
    std::vector<LoopbackRequest> requests_;
};

}  // namespace nookpane
