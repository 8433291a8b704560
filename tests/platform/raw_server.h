// A loopback TCP server whose every byte the test writes by hand: one answer function per
// connection, run after the request's blank line has come. For servers no HTTP library would
// play: endless headers, a byte a second, an accept and then silence.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class RawServer {
public:
    // Writes the answer on `fd`; returns when done or when `stopping` turns true.
    using Answer = std::function<void(int fd, const std::atomic<bool>& stopping)>;

    explicit RawServer(Answer answer) : answer_(std::move(answer)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        stopping_ = true;
        thread_.join();
        ::close(listen_);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path = "/config") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    int connections() const { return connections_; }
    const std::atomic<bool>& stopping() const { return stopping_; }

    // Writes all of `bytes`, giving up when the peer has gone.
    static bool send_all(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    }
    // Sleeps up to `d`, in steps, so stopping the server never waits long.
    static void nap(std::chrono::milliseconds d, const std::atomic<bool>& stopping) {
        using namespace std::chrono_literals;
        for (auto slept = 0ms; slept < d && !stopping; slept += 5ms)
            std::this_thread::sleep_for(5ms);
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            // The request up to its blank line, as far as it comes within a second.
            std::string request;
            char buf[1024];
            for (int i = 0; i < 50 && request.find("\r\n\r\n") == std::string::npos; ++i) {
                pollfd r{fd, POLLIN, 0};
                if (::poll(&r, 1, 20) <= 0) continue;
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, std::size_t(n));
            }
            answer_(fd, stopping_);
            ::close(fd);
        }
    }

    Answer answer_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
};

}  // namespace testing_support
