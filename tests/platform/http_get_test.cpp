// The bounded GET against hand-written servers on 127.0.0.1: the three ways a body is framed,
// bodies and headers over their limits, answers cut short, a server that drips, a request
// abandoned from another thread, and TLS with a certificate trusted or naming someone else.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <httplib.h>

#include "platform/http_get.h"
#include "raw_server.h"
#include "support/test_world.h"

using platform::HttpAddress;
using platform::HttpAnswer;
using testing_support::RawServer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

HttpAddress local(int port, bool https = false) {
    return HttpAddress{https, "127.0.0.1", port, "/config", ""};
}

// Sends `bytes` whole, then closes.
RawServer::Answer says(std::string bytes) {
    // The lambda keeps its own copy of the bytes, because it runs on the server's thread, when the
    // caller's string may be gone. RawServer does the closing once this returns.
    return [bytes](int fd, const std::atomic<bool>&) { RawServer::send_all(fd, bytes); };
}

struct Timed {
    HttpAnswer answer;
    Clock::duration took;
};

// Deadline and measurement start from the same instant, so a request that runs into its deadline
// shows a `took` of at least `timeout`.
Timed get(const HttpAddress& a, Clock::duration timeout, int wake_fd = -1,
          platform::HttpLimits limits = {}) {
    auto began = Clock::now();
    HttpAnswer answer = platform::http_get(a, began + timeout, wake_fd, limits);
    return {std::move(answer), Clock::now() - began};
}

}  // namespace

TEST(HttpGetTest, EachFramingOfTheBodyIsReadWhole) {
    const std::string body = R"({"OrvexId": "5551234"})";  // 5 + 0x11 bytes
    // The length case sends text after the body that must not be read into it. The chunked case
    // varies letter case and adds a chunk extension and a trailer; its sizes are hexadecimal, so 5
    // and 11 give 5 + 17 = 22 bytes, the whole body. The last case has no length, no chunks and
    // bare line feeds, so the closed connection marks the end.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n" + body + "and more the length leaves out"},
        {"chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n5;ext=1\r\n" +
                        body.substr(0, 5) + "\r\n11\r\n" + body.substr(5) +
                        "\r\n0\r\nX-Trailer: 1\r\n\r\n"},
        {"until closed", "HTTP/1.0 200 OK\nContent-Type: application/json\n\n" + body},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        RawServer server(says(k.bytes));
        Timed r = get(local(server.port()), 5s);
        EXPECT_EQ(r.answer.fault, HttpAnswer::Fault::none) << r.answer.why;
        EXPECT_EQ(r.answer.status, 200);
        EXPECT_EQ(r.answer.body, body);
    }
}

TEST(HttpGetTest, WhatAServerCanStretchIsCutAtItsLimitAtOnce) {
    platform::HttpLimits limits;
    limits.max_body_bytes = 1000;
    // One byte more than the limit, so a check that is off by one shows. The chunk size 3e9 below
    // is the same 1001 in hexadecimal: 3 * 256 + 14 * 16 + 9.
    const std::string big(1001, 'x');
    const struct {
        const char* what;
        RawServer::Answer answer;
        HttpAnswer::Fault fault;
    } cases[] = {
        {"length over the limit", says("HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n" + big),
         HttpAnswer::Fault::too_big},
        {"chunks over the limit",
         says("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n" + big +
              "\r\n0\r\n\r\n"),
         HttpAnswer::Fault::too_big},
        {"until closed, over the limit", says("HTTP/1.1 200 OK\r\n\r\n" + big),
         HttpAnswer::Fault::too_big},
        {"cut short", says("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{}"),
         HttpAnswer::Fault::broken},
        {"not HTTP", says("SSH-2.0-OpenSSH\r\n\r\n"), HttpAnswer::Fault::broken},
        {"endless header lines",
         [](int fd, const std::atomic<bool>& stopping) {
             RawServer::send_all(fd, "HTTP/1.1 200 OK\r\n");
             // send_all returns false once the client has hung up, which ends the loop; `stopping`
             // ends it when the server is torn down, since its destructor joins this thread.
             while (!stopping && RawServer::send_all(fd, "X-More: yes\r\n")) {
             }
         },
         HttpAnswer::Fault::headers},
        {"one endless header line",
         [](int fd, const std::atomic<bool>& stopping) {
             RawServer::send_all(fd, "HTTP/1.1 200 OK\r\nX-Long: ");
             const std::string more(4096, 'a');
             // No line end is sent, so a limit that counts finished lines would not stop this one;
             // the length has to be bounded too.
             while (!stopping && RawServer::send_all(fd, more)) {
             }
         },
         HttpAnswer::Fault::headers},
        {"endless trailer lines",
         [](int fd, const std::atomic<bool>& stopping) {
             // The chunk of size 0 ends the body, and what follows is read as trailer lines up to
             // a blank line that never comes. Trailers give the same fault as headers.
             RawServer::send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n");
             while (!stopping && RawServer::send_all(fd, "X-More: yes\r\n")) {
             }
         },
         HttpAnswer::Fault::headers},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        RawServer server(k.answer);
        // The deadline is far beyond the 5 s checked below, so passing means the request ended on
        // what the server sent and not on the clock.
        Timed r = get(local(server.port()), 30s, -1, limits);
        EXPECT_EQ(r.answer.fault, k.fault) << r.answer.why;
        EXPECT_FALSE(r.answer.why.empty());
        // A failed request hands out no partial body, not even the two bytes the cut short case
        // delivers.
        EXPECT_TRUE(r.answer.body.empty());
        EXPECT_LT(r.took, 5s);
    }
}

TEST(HttpGetTest, TheDeadlineCoversTheWholeRequestHoweverSlowlyItComes) {
    // A byte every 20 ms keeps every single read busy; only the one deadline ends it.
    RawServer server([](int fd, const std::atomic<bool>& stopping) {
        // 17 + 8 + 1000 = 1025 bytes at 20 ms each take over 20 s, so the answer cannot end by
        // itself near the 300 ms deadline.
        const std::string answer = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(1000, 'a');
        for (char c : answer) {
            if (stopping || !RawServer::send_all(fd, std::string_view(&c, 1))) return;
            RawServer::nap(20ms, stopping);
        }
    });
    Timed r = get(local(server.port()), 300ms);
    EXPECT_EQ(r.answer.fault, HttpAnswer::Fault::late);
    EXPECT_GE(r.took, 300ms);
    EXPECT_LT(r.took, 2s);
}

TEST(HttpGetTest, AByteOnTheWakeUpDescriptorAbandonsTheRequest) {
    RawServer server([](int, const std::atomic<bool>& stopping) { RawServer::nap(30s, stopping); });
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    std::thread waker([&] {
        // The pause lets the request get under way, so the byte arrives while it waits on a silent
        // server.
        std::this_thread::sleep_for(100ms);
        [[maybe_unused]] ssize_t n = ::write(wake[1], "q", 1);
    });
    Timed r = get(local(server.port()), 30s, wake[0]);
    waker.join();
    EXPECT_EQ(r.answer.fault, HttpAnswer::Fault::abandoned);
    EXPECT_LT(r.took, 2s);
    ::close(wake[0]);
    ::close(wake[1]);
}

namespace {

// A self-signed certificate and its key for `name` (a DNS name or an IP address), as files.
struct Certificate {
    Certificate(const testing_support::TempDir& dir, const std::string& name)
        : cert(dir / (name + ".crt")), key(dir / (name + ".key")) {
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // X.509 versions count from 0, so 2 means version 3, the one that may carry extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* subject = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
        // Issuer and subject are the same name, so the certificate can serve as its own authority
        // when given as ca_file.
        X509_set_issuer_name(x, subject);
        bool ip = name.find_first_not_of("0123456789.") == std::string::npos;
        std::string san = (ip ? "IP:" : "DNS:") + name;
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, san.c_str());
        // Adding stores a copy of the extension, so this one still has to be freed.
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
        // Signing comes last, as the signature covers the fields set above.
        X509_sign(x, pkey, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "w");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "w");
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
    }
    std::filesystem::path cert, key;
};

}  // namespace

TEST(HttpGetTest, TlsTakesATrustedCertificateForTheHostAndRefusesAnyOther) {
    testing_support::TempDir dir;
    for (const char* name : {"127.0.0.1", "elsewhere.example"}) {
        SCOPED_TRACE(name);
        Certificate c(dir, name);
        httplib::SSLServer server(c.cert.c_str(), c.key.c_str());
        server.Get("/config", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"OrvexId": "tls"})", "application/json");
        });
        int port = server.bind_to_any_port("127.0.0.1");
        std::thread t([&] { server.listen_after_bind(); });
        for (int i = 0; i < 200 && !server.is_running(); ++i)
            std::this_thread::sleep_for(10ms);

        HttpAddress a = local(port, true);
        a.ca_file = c.cert.string();
        Timed r = get(a, 5s);
        if (std::string(name) == "127.0.0.1") {
            EXPECT_EQ(r.answer.fault, HttpAnswer::Fault::none) << r.answer.why;
            EXPECT_EQ(r.answer.body, R"({"OrvexId": "tls"})");
        } else {
            EXPECT_EQ(r.answer.fault, HttpAnswer::Fault::no_connection);
            EXPECT_NE(r.answer.why.find("certificate"), std::string::npos) << r.answer.why;
        }
        // stop makes listen_after_bind return, which the join waits for.
        server.stop();
        t.join();
    }
}
