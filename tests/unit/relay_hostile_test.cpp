// Servers that stop: one that never answers, or stops in the middle, ends
// the relay at the idle limit with a failure, after everything that came
// has been shown; one that never reads cannot hold the query's send for ever.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "port/streams.h"
#include "port/sockets.h"
#include "posix_sockets.h"
#include "port43/relay.h"

namespace {

using namespace std::chrono_literals;

// Runs relay_query against a peer that sends `sent` and then stays silent
// with the connection open; returns what it wrote to standard output. The
// relay must fail with the time-out message, well before the test's own
// bound.
std::string relay_until_idle(const std::string& sent) {
    auto [ours, theirs] = test_sockets::socket_pair();
    EXPECT_EQ(::write(static_cast<int>(theirs.get()), sent.data(), sent.size()),
              static_cast<ssize_t>(sent.size()));
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    int saved = ::dup(1);
    ::dup2(::fileno(out), 1);

    auto start = std::chrono::steady_clock::now();
    whois::Result<std::optional<std::string>> relayed = whois::relay_query(ours, "x\r\n", 150ms);
    port::out_flush();
    ::dup2(saved, 1);
    ::close(saved);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(relayed.ok());
    if (!relayed.ok()) {
        EXPECT_EQ(relayed.failure().message, "Timed out: the server sent nothing for 150 milliseconds.");
        EXPECT_EQ(relayed.failure().status, 2);
        EXPECT_EQ(relayed.failure().gone, whois::Gone::no); // it was there: it took the connection
    }

    std::string shown;
    char buf[4096];
    std::rewind(out);
    while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) shown.append(buf, n);
    std::fclose(out);
    return shown;
}

TEST(RelayIdleLimit, ServerThatNeverAnswers) { EXPECT_EQ(relay_until_idle(""), ""); }

TEST(RelayIdleLimit, ServerThatStopsInTheMiddleOfALine) {
    EXPECT_EQ(relay_until_idle("whole line\r\nhalf a li"), "whole line\nhalf a li\n");
}

// How a server that ends the exchange at once is told apart from one that
// answered: gone (another road may answer) only when not a byte came.
TEST(RelayEnd, ServersThatSayNothingAreGone) {
    struct Row {
        const char* what;
        std::string sent;
        bool reset;
        bool ok;
        whois::Gone gone;
        int status;
    };
    const Row rows[] = {
        {"closed at once", "", false, false, whois::Gone::silent, 0},
        {"reset at once", "", true, false, whois::Gone::silent, 2},
        {"answered, then closed", "x\r\n", false, true, whois::Gone::no, 0},
        {"answered, then reset", "x\r\n", true, false, whois::Gone::no, 2},
    };
    for (const Row& row : rows) {
        test_sockets::Listener l = test_sockets::loopback_listener(1);
        port::Connected c = port::connect_first(port::resolve_host("127.0.0.1"), l.port, 2s, 2s);
        ASSERT_TRUE(c.socket.valid()) << row.what;
        // The server reads the whole query, then answers (or not) and ends.
        std::thread server([&l, &row] {
            int fd = ::accept(static_cast<int>(l.socket.get()), nullptr, nullptr);
            if (fd < 0) return;
            char query[3];
            std::size_t got = 0;
            while (got < sizeof query) {
                ssize_t n = ::read(fd, query + got, sizeof query - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            if (!row.sent.empty()) {
                EXPECT_EQ(::write(fd, row.sent.data(), row.sent.size()), 3);
            }
            if (row.reset) {
                ::linger hard{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            }
            ::close(fd);
        });

        testing::internal::CaptureStdout();
        whois::Result<std::optional<std::string>> r = whois::relay_query(c.socket, "x\r\n", 2s);
        server.join();
        port::out_flush();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.ok(), row.ok) << row.what;
        if (r.ok()) continue;
        EXPECT_EQ(r.failure().gone, row.gone) << row.what;
        EXPECT_EQ(r.failure().status, row.status) << row.what;
        EXPECT_EQ(r.failure().message.empty(), row.status == 0) << row.what;
    }
}

// A server that takes the connection but never reads: a query larger than
// the socket buffers cannot be sent, and the send gives up.
TEST(SendLimit, ServerThatNeverReads) {
    test_sockets::Listener listener = test_sockets::loopback_listener(1, 4096);

    port::Connected c = port::connect_first(port::resolve_host("127.0.0.1"), listener.port, 200ms, 200ms);
    ASSERT_TRUE(c.socket.valid());
    const port::Socket& s = c.socket;
    std::string query(16 << 20, 'q');
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port::sock_write(s, query.data(), query.size()), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(port::last_error_text(), std::string(std::strerror(ETIMEDOUT)));
}

} // namespace

#endif
