// Servers that stop: one that never answers, or stops in the middle, ends
// the relay at the idle limit with a failure, after everything that came
// has been shown; one that never reads cannot hold the query's send for ever.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "port/streams.h"
#include "port/sockets.h"
#include "posix_sockets.h"
#include "query/relay.h"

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
