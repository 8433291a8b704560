/*
 * Performs one blocking HTTP or HTTPS GET and hands back either the parsed answer or a fault with
 * its reason. The path is strictly ordered: look up the host, connect, do the TLS handshake if
 * asked for, send the request, then read the status, headers and body. The socket is non-blocking
 * throughout, so a step that cannot proceed goes through one shared Waiter, which knows the
 * deadline and the caller's wake-up descriptor. Channel hides whether bytes travel plain or
 * encrypted, and AnswerReader works on top of it with its own buffer and the size limits. Steps
 * report trouble as an optional Failure, and the first one ends the request.
 */
#include "platform/http_get.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using Fault = HttpAnswer::Fault;

// Travels as std::optional, where an empty value means success; that is why callers write `if
// (auto f = step()) return f;`. `fault` is the category for code to act on, `why` the text for
// people.
struct Failure {
    Fault fault;
    std::string why;
};

// Every wait of a request: for the socket to be ready, the deadline, or the wake-up byte.
class Waiter {
public:
    // A negative `wake_fd` means the request cannot be woken early; only the deadline then limits
    // the waits.
    Waiter(Clock::time_point deadline, int wake_fd) : deadline_(deadline), wake_fd_(wake_fd) {}

    // Empty when `fd` is ready for `events`.
    std::optional<Failure> wait(int fd, short events) const {
        for (;;) {
            // Checked before the deadline, so a request that is both woken and out of time counts
            // as abandoned.
            if (woken()) return Failure{Fault::abandoned, "abandoned"};
            // Rounded up: with 0.4 ms left a truncated value would be 0 and report the deadline
            // too soon, while the ceiling gives poll 1 ms.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return Failure{Fault::late, "out of time"};
            pollfd fds[2] = {{fd, events, 0}, {wake_fd_, POLLIN, 0}};
            // poll takes an int of milliseconds, so one sleep is capped at a minute and the loop
            // goes round again for longer deadlines. A negative descriptor leaves the second entry
            // out.
            int n =
                ::poll(fds, wake_fd_ >= 0 ? 2 : 1, int(std::min<long long>(left.count(), 60000)));
            if (n < 0 && errno != EINTR) return Failure{Fault::broken, std::strerror(errno)};
            // Errors and hang-ups set revents too, so "ready" can mean a broken socket; the
            // caller's next call on it finds out. If only the wake-up descriptor fired, the loop
            // returns to woken() above.
            if (n > 0 && fds[0].revents) return std::nullopt;
        }
    }
    // Looks without blocking and does not read the byte, so once woken, later waits of the same
    // request see it as well.
    bool woken() const {
        if (wake_fd_ < 0) return false;
        pollfd p{wake_fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    Clock::time_point deadline() const { return deadline_; }

private:
    Clock::time_point deadline_;
    int wake_fd_;
};

// getaddrinfo cannot be interrupted or given a time limit, so it runs on a thread of its own
// that is left behind when the deadline passes first; its result is then freed by that thread.
struct Lookup {
    // Guards `done`, `rc` and `result`, which the lookup thread writes and the requesting thread
    // reads.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int rc = 0;
    addrinfo* result = nullptr;
    ~Lookup() {
        if (result) freeaddrinfo(result);
    }
};

// Returns null exactly when it has set `failure`. The address list belongs to the returned Lookup,
// so the caller must hold the pointer while it walks the list.
std::shared_ptr<Lookup> look_up(const std::string& host, int port, const Waiter& waiter,
                                std::optional<Failure>& failure) {
    auto lookup = std::make_shared<Lookup>();
    // The thread owns copies of the host and port text and a share of the Lookup, because this
    // function may have returned long before getaddrinfo does. Whichever side lets go last frees
    // the list.
    std::thread([lookup, host, service = std::to_string(port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
        // Locked only after getaddrinfo is done; holding the mutex during the call would keep the
        // waiting side from noticing its deadline.
        std::lock_guard lock(lookup->mutex);
        lookup->rc = rc;
        lookup->result = result;
        lookup->done = true;
        lookup->cv.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    while (!lookup->done) {
        if (waiter.woken()) {
            failure = Failure{Fault::abandoned, "abandoned"};
            return nullptr;
        }
        if (Clock::now() >= waiter.deadline()) {
            failure = Failure{Fault::late, "out of time"};
            return nullptr;
        }
        // A write to the wake-up descriptor cannot signal a condition variable, so the wait is cut
        // into 20 ms slices to look at it and at the clock. A finished lookup still wakes it at
        // once.
        lookup->cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (lookup->rc != 0) {
        failure = Failure{Fault::no_connection, std::string("the host name cannot be looked up (") +
                                                    gai_strerror(lookup->rc) + ")"};
        return nullptr;
    }
    return lookup;
}

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    // Swapping leaves the old descriptor in `o`, whose destructor closes it.
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Tries the addresses in the order the lookup gave and returns the first socket that connects. An
// address that refuses is skipped and its socket closed by Fd; only when the list runs out is the
// last error reported.
Fd connect_to(const HttpAddress& a, const Waiter& waiter, std::optional<Failure>& failure) {
    std::shared_ptr<Lookup> lookup = look_up(a.host, a.port, waiter, failure);
    if (!lookup) return {};
    std::string last = "no address";
    for (addrinfo* ai = lookup->result; ai; ai = ai->ai_next) {
        Fd s(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      ai->ai_protocol));
        if (s.fd < 0) {
            last = std::strerror(errno);
            continue;
        }
        int one = 1;
        ::setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(s.fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                last = std::strerror(errno);
                continue;
            }
            // Being late or abandoned ends the whole request instead of moving on to the next
            // address, since the deadline is shared by them all.
            if (auto f = waiter.wait(s.fd, POLLOUT)) {
                failure = f;
                return {};
            }
            // A non-blocking connect becomes writable on failure as well as success; SO_ERROR
            // tells the two apart.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                last = std::strerror(err);
                continue;
            }
        }
        return s;
    }
    failure = Failure{Fault::no_connection, "cannot connect (" + last + ")"};
    return {};
}

// Reports the oldest queued OpenSSL error and empties the rest, because SSL_get_error consults the
// same per-thread queue and leftovers would distort later results.
std::string tls_error() {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0) return "the connection closed";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

// The connection a request talks through: bytes in and out, plain or over TLS.
class Channel {
public:
    // Takes over the socket but only refers to the waiter, which must outlive the channel. Until
    // start_tls creates `ssl_` the channel is plain, so for HTTPS that call has to come before any
    // sending or receiving.
    Channel(Fd fd, const Waiter& waiter) : fd_(std::move(fd)), waiter_(waiter) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel() {
        // Runs before `fd_` is destroyed, so the session is gone when the socket closes.
        // SSL_set_fd does not hand over ownership of the descriptor, so it is closed once, by Fd.
        if (ssl_) SSL_free(ssl_);
        if (ctx_) SSL_CTX_free(ctx_);
    }

    std::optional<Failure> start_tls(const HttpAddress& a) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (!ctx_) return Failure{Fault::no_connection, "no TLS context: " + tls_error()};
        SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        // An empty `ca_file` means OpenSSL's default certificate locations; otherwise only the
        // given file is loaded.
        int loaded = a.ca_file.empty()
                         ? SSL_CTX_set_default_verify_paths(ctx_)
                         : SSL_CTX_load_verify_locations(ctx_, a.ca_file.c_str(), nullptr);
        if (loaded != 1)
            return Failure{Fault::no_connection, "the trusted certificates cannot be loaded"};
        ssl_ = SSL_new(ctx_);
        if (!ssl_ || SSL_set_fd(ssl_, fd_.fd) != 1)
            return Failure{Fault::no_connection, "no TLS session: " + tls_error()};
        // The certificate must name the host we asked for.
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
        // This succeeds only when the host is an IP literal, which is then matched against the
        // certificate's IP entries. Anything else is treated as a name: it is sent as SNI, which
        // carries names only, and matched as a host.
        if (X509_VERIFY_PARAM_set1_ip_asc(param, a.host.c_str()) != 1) {
            SSL_set_tlsext_host_name(ssl_, a.host.c_str());
            X509_VERIFY_PARAM_set1_host(param, a.host.c_str(), 0);
        }
        for (;;) {
            int r = SSL_connect(ssl_);
            if (r == 1) return std::nullopt;
            int e = SSL_get_error(ssl_, r);
            // The handshake goes both ways, so OpenSSL says which direction it is stuck on;
            // waiting for the wrong one could sleep until the deadline.
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                if (auto f = waiter_.wait(fd_.fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                    return f;
                continue;
            }
            // Asked first so that a refused certificate gives its own reason instead of a general
            // handshake error.
            long verify = SSL_get_verify_result(ssl_);
            if (verify != X509_V_OK)
                return Failure{Fault::no_connection, std::string("the server's certificate is "
                                                                 "refused (") +
                                                         X509_verify_cert_error_string(verify) +
                                                         ")"};
            return Failure{Fault::no_connection, "TLS handshake failed: " + tls_error()};
        }
    }

    // Returns success only once all of `data` is handed over; a plain send may take just part of
    // it, and the loop continues with the rest.
    std::optional<Failure> send_all(std::string_view data) {
        while (!data.empty()) {
            long n;
            if (ssl_) {
                std::size_t written = 0;
                int r = SSL_write_ex(ssl_, data.data(), data.size(), &written);
                if (r == 1) {
                    n = long(written);
                } else {
                    int e = SSL_get_error(ssl_, r);
                    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                        return Failure{Fault::broken, "sending failed: " + tls_error()};
                    if (auto f = waiter_.wait(fd_.fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                        return f;
                    // `data` is left untouched here because OpenSSL expects a write that is
                    // repeated to have the same buffer and length.
                    continue;
                }
            } else {
                n = ::send(fd_.fd, data.data(), data.size(), MSG_NOSIGNAL);
                if (n < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        return Failure{Fault::broken,
                                       std::string("sending failed: ") + std::strerror(errno)};
                    if (auto f = waiter_.wait(fd_.fd, POLLOUT)) return f;
                    continue;
                }
            }
            data.remove_prefix(std::size_t(n));
        }
        return std::nullopt;
    }

    // Appends what has come to `out`; `eof` once the server has closed.
    std::optional<Failure> receive(std::string& out, bool& eof) {
        // One successful read ends the call, so `out` grows by at most 4096 bytes and callers can
        // check their limits in between. Reading is tried before waiting because TLS may already
        // hold decrypted bytes that poll on the socket would not show.
        char buf[4096];
        for (;;) {
            if (ssl_) {
                std::size_t got = 0;
                int r = SSL_read_ex(ssl_, buf, sizeof buf, &got);
                if (r == 1) {
                    out.append(buf, got);
                    return std::nullopt;
                }
                int e = SSL_get_error(ssl_, r);
                // This is the peer's proper TLS close. A connection that drops without it falls
                // through to the failure below, so a truncated body is not mistaken for a finished
                // one.
                if (e == SSL_ERROR_ZERO_RETURN) {
                    eof = true;
                    return std::nullopt;
                }
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                    return Failure{Fault::broken, "receiving failed: " + tls_error()};
                if (auto f = waiter_.wait(fd_.fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                    return f;
            } else {
                long n = ::recv(fd_.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    out.append(buf, std::size_t(n));
                    return std::nullopt;
                }
                if (n == 0) {
                    eof = true;
                    return std::nullopt;
                }
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return Failure{Fault::broken,
                                   std::string("receiving failed: ") + std::strerror(errno)};
                if (auto f = waiter_.wait(fd_.fd, POLLIN)) return f;
            }
        }
    }

private:
    Fd fd_;
    const Waiter& waiter_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};

// Ignores letter case, as header names require. The casts matter because tolower is undefined for
// negative char values.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Reads the answer from the channel as it comes: header lines, then a body framed by its length,
// by chunks or by the end of the connection.
class AnswerReader {
public:
    AnswerReader(Channel& channel, const HttpLimits& limits) : ch_(channel), limits_(limits) {}

    // Reads status line, headers up to the empty line, then the body. Views in `line`, `name` and
    // `value` point into `buf_` and hold only until the next next_line call.
    std::optional<Failure> read(HttpAnswer& answer) {
        std::string_view line;
        if (auto f = next_line(line, true)) return f;
        if (auto f = status_line(line, answer.status)) return f;
        std::optional<std::size_t> length;
        bool chunked = false;
        for (;;) {
            if (auto f = next_line(line, true)) return f;
            if (line.empty()) break;
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0)
                return Failure{Fault::broken, "a header line without a name"};
            std::string_view name = line.substr(0, colon), value = trim(line.substr(colon + 1));
            if (iequals(name, "Transfer-Encoding")) {
                // A list such as "gzip, chunked" is refused too, as only the chunk framing is
                // decoded here.
                if (!iequals(value, "chunked"))
                    return Failure{Fault::broken, "a transfer encoding other than chunked"};
                chunked = true;
            } else if (iequals(name, "Content-Length")) {
                std::size_t n = 0;
                if (!whole_number(value, n, 10))
                    return Failure{Fault::broken, "a Content-Length that is not a number"};
                // Repeats that agree are accepted: 5 and 5 pass, 5 and 6 are refused, since the
                // end of the body would be ambiguous.
                if (length && *length != n)
                    return Failure{Fault::broken, "two different Content-Length headers"};
                length = n;
            }
        }
        // These statuses have no body whatever their headers say; waiting for one could last until
        // the deadline.
        if (answer.status == 204 || answer.status == 304 || answer.status / 100 == 1)
            return std::nullopt;
        // Chunked framing wins over a Content-Length when both are present.
        if (chunked) return chunks(answer.body);
        if (length) {
            // Refused on the announced size, before waiting for more of the body.
            if (*length > limits_.max_body_bytes) return too_big();
            return exactly(*length, answer.body);
        }
        return until_closed(answer.body);
    }

private:
    // Called only when more bytes are needed, so a close that brings none means the answer is
    // incomplete. until_closed, where a close is the normal end, reads from the channel directly
    // instead.
    std::optional<Failure> fill() {
        bool eof = false;
        std::size_t before = buf_.size();
        if (auto f = ch_.receive(buf_, eof)) return f;
        eof_ = eof_ || eof;
        if (eof && buf_.size() == before) return Failure{Fault::broken, "the answer is cut short"};
        return std::nullopt;
    }

    // A line ending in LF (a CR before it dropped); header lines count against the header limits.
    std::optional<Failure> next_line(std::string_view& line, bool header) {
        for (;;) {
            std::size_t nl = buf_.find('\n', pos_);
            // Without an LF yet, everything unread counts as the line so far, so an endless line
            // hits the limit without ever being completed.
            std::size_t len = (nl == std::string::npos ? buf_.size() : nl + 1) - pos_;
            if (header && header_bytes_ + len > limits_.max_header_bytes)
                return Failure{Fault::headers, "its headers are longer than " +
                                                   std::to_string(limits_.max_header_bytes / 1024) +
                                                   " KiB"};
            if (!header && len > 1024) return Failure{Fault::broken, "a chunk line too long"};
            if (nl != std::string::npos) {
                line = std::string_view(buf_).substr(pos_, nl - pos_);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                pos_ = nl + 1;
                if (header) {
                    header_bytes_ += len;
                    // The status line and the closing empty line count as well: with a limit of 3,
                    // just one real header fits.
                    if (++header_lines_ > limits_.max_header_lines)
                        return Failure{Fault::headers,
                                       "it sends more than " +
                                           std::to_string(limits_.max_header_lines) +
                                           " header lines"};
                }
                return std::nullopt;
            }
            // Drops consumed bytes before reading more, so the buffer does not keep old lines. It
            // also moves the text that earlier views point to.
            compact();
            if (auto f = fill()) return f;
        }
    }

    void compact() {
        buf_.erase(0, pos_);
        pos_ = 0;
    }

    // Accepts digits only: no sign, no spaces, not empty. At most 15 digits keeps even a
    // hexadecimal value below 2^60, so a 64-bit size cannot overflow. "1a" in base 16 gives 1 * 16
    // + 10 = 26. `out` is written only on success.
    static bool whole_number(std::string_view s, std::size_t& out, int base) {
        if (s.empty() || s.size() > 15) return false;
        std::size_t n = 0;
        for (char c : s) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            n = n * std::size_t(base) + std::size_t(d);
        }
        out = n;
        return true;
    }

    // Works by fixed positions: the minor version at 7 may be anything, 8 is a space and 9 to 11
    // are the code. "HTTP/1.1 200" without a reason text passes; "HTTP/1.1 2000" fails because
    // position 12 is not a space.
    static std::optional<Failure> status_line(std::string_view line, int& status) {
        // "HTTP/1.1 200 OK"
        if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[8] != ' ')
            return Failure{Fault::broken, "not an HTTP answer"};
        std::size_t code = 0;
        if (!whole_number(line.substr(9, 3), code, 10) || (line.size() > 12 && line[12] != ' '))
            return Failure{Fault::broken, "not an HTTP status"};
        status = int(code);
        return std::nullopt;
    }

    std::optional<Failure> too_big() const {
        return Failure{Fault::too_big,
                       "larger than " + std::to_string(limits_.max_body_bytes / 1024) + " KiB"};
    }

    // Appends the next `n` bytes to `body`, reading until that many are buffered. Bytes beyond
    // them stay for the next line: with n = 4 and "Wiki" plus CRLF buffered, `pos_` ends on the
    // CR.
    std::optional<Failure> exactly(std::size_t n, std::string& body) {
        while (buf_.size() - pos_ < n)
            if (auto f = fill()) return f;
        body.append(buf_, pos_, n);
        pos_ += n;
        return std::nullopt;
    }

    // For "5;x", "hello", "0" and an empty line: the extension after the semicolon is dropped, 5
    // bytes are appended, the line end after them is consumed, and size 0 leads to the trailers.
    std::optional<Failure> chunks(std::string& body) {
        for (;;) {
            std::string_view line;
            if (auto f = next_line(line, false)) return f;
            std::size_t n = 0;
            if (!whole_number(trim(line.substr(0, line.find(';'))), n, 16))
                return Failure{Fault::broken, "a chunk size that is not a number"};
            if (n == 0) break;
            // Checked before the chunk is read, against the total so far, so many small chunks
            // cannot add up past the limit.
            if (body.size() + n > limits_.max_body_bytes) return too_big();
            if (auto f = exactly(n, body)) return f;
            // Only a line end may follow the data; any text left there means the announced size
            // was wrong.
            if (auto f = next_line(line, false)) return f;
            if (!line.empty()) return Failure{Fault::broken, "a chunk longer than it says"};
            compact();
        }
        // Trailer lines, bounded like headers, up to the empty line.
        for (std::string_view line;;) {
            // The header counters are not reset, so headers and trailers share one allowance. The
            // trailer contents are discarded.
            if (auto f = next_line(line, true)) return f;
            if (line.empty()) return std::nullopt;
        }
    }

    std::optional<Failure> until_closed(std::string& body) {
        // Part of the body may have arrived together with the headers; it is moved over first, and
        // later bytes go straight into `body`.
        body.assign(buf_, pos_);
        buf_.clear();
        pos_ = 0;
        while (!eof_) {
            // Tested before each further read, so the body exceeds the limit by at most one read
            // buffer before it is refused.
            if (body.size() > limits_.max_body_bytes) return too_big();
            bool eof = false;
            if (auto f = ch_.receive(body, eof)) return f;
            eof_ = eof;
        }
        if (body.size() > limits_.max_body_bytes) return too_big();
        return std::nullopt;
    }

    Channel& ch_;
    const HttpLimits& limits_;
    std::string buf_;
    // Start of the unread part of `buf_`; never beyond its end, which the subtraction in exactly()
    // relies on.
    std::size_t pos_ = 0;
    bool eof_ = false;
    std::size_t header_lines_ = 0;
    std::size_t header_bytes_ = 0;
};

// TLS writes to a socket the server has closed would raise SIGPIPE and end the game: blocked on
// this thread for the request, and one that came is taken before the old mask is back.
class NoSigpipe {
public:
    // Notes whether a SIGPIPE was already pending, so that the destructor removes only one raised
    // during the request. The mask belongs to the thread, so the object must be destroyed on the
    // thread that made it.
    NoSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~NoSigpipe() {
        sigset_t pending;
        sigpending(&pending);
        if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            timespec zero{0, 0};
            // The zero timeout takes the pending signal without waiting. It has to happen before
            // the mask is restored, as unblocking would deliver it.
            sigtimedwait(&pipe_, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

private:
    sigset_t pipe_, old_;
    bool was_pending_ = false;
};

// IPv6 literals, recognised by their colon, need brackets to keep the port apart: host "a:b" on
// port 8443 gives "[a:b]:8443". The scheme's default port is left out.
std::string host_header(const HttpAddress& a) {
    bool v6 = a.host.find(':') != std::string::npos;
    std::string h;
    if (v6) h += '[';
    h += a.host;
    if (v6) h += ']';
    if (a.port != (a.https ? 443 : 80)) h += ":" + std::to_string(a.port);
    return h;
}

}  // namespace

// Blocks the calling thread until there is an answer or a fault. A failure clears the partial body
// but may leave `status` set, for instance when the body turns out too big, so look at `fault`
// first.
HttpAnswer http_get(const HttpAddress& address, Clock::time_point deadline, int wake_fd,
                    const HttpLimits& limits) {
    HttpAnswer answer;
    auto failed = [&](Failure f) {
        answer.fault = f.fault;
        answer.why = std::move(f.why);
        answer.body.clear();
        return answer;
    };
    // The declaration order matters: locals are destroyed in reverse, so the channel goes before
    // the waiter it refers to, and the signal mask comes back last.
    const NoSigpipe no_sigpipe;
    const Waiter waiter(deadline, wake_fd);
    std::optional<Failure> failure;
    Fd fd = connect_to(address, waiter, failure);
    if (failure) return failed(*failure);
    Channel channel(std::move(fd), waiter);
    if (address.https)
        if (auto f = channel.start_tls(address)) return failed(*f);
    // "Connection: close" asks the server to hang up after answering, which is what ends a body
    // that has neither a length nor chunks.
    const std::string request = "GET " + address.target +
                                " HTTP/1.1\r\nHost: " + host_header(address) +
                                "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
    if (auto f = channel.send_all(request)) return failed(*f);
    AnswerReader reader(channel, limits);
    if (auto f = reader.read(answer)) return failed(*f);
    return answer;
}

}  // namespace platform
