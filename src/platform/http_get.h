// One HTTP/1.1 GET over plain TCP or TLS, bounded in every way a server could stretch it: one
// deadline for the whole request (name lookup, connect, handshake, headers, body), a limit on
// the header lines and their bytes, and one on the body. Any wait also ends at once when a byte
// arrives on a wake-up descriptor, so whoever started the request can abandon it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

struct HttpAddress {
    bool https = false;
    std::string host;  // a name or an address; without the brackets of an IPv6 literal
    int port = 0;
    std::string target;   // path and query, as sent
    std::string ca_file;  // https: the certificates trusted; empty: the system's own
};

struct HttpLimits {
    std::size_t max_header_lines = 100;                     // status line and headers
    std::size_t max_header_bytes = std::size_t{32} * 1024;  // all of them together
    std::size_t max_body_bytes = std::size_t{256} * 1024;
};

struct HttpAnswer {
    enum class Fault {
        none,
        no_connection,  // lookup, connect or handshake failed
        late,           // the deadline passed first
        abandoned,      // the wake-up descriptor fired
        headers,        // too many or too long header lines
        too_big,        // the body is over the limit
        broken,         // not an HTTP answer, or cut short
    };
    Fault fault = Fault::none;
    std::string why;  // with a fault: one short, printable phrase
    int status = 0;
    std::string body;
};

// Blocks the calling thread until the whole answer has come, a fault, the deadline or a byte
// readable on `wake_fd` (-1: none). Redirects are not followed: a 3xx is an answer like others.
HttpAnswer http_get(const HttpAddress& address, std::chrono::steady_clock::time_point deadline,
                    int wake_fd, const HttpLimits& limits = {});

}  // namespace platform
