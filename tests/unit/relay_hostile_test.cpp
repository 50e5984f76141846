// A server that never answers, or stops in the middle: the relay ends at
// the idle limit with status 2, after showing everything that came.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "port/port.h"
#include "query/relay.h"

namespace {

using namespace std::chrono_literals;

// Runs do_query in a child against a peer that sends `sent` and then stays
// silent with the connection open; returns what the child wrote to
// standard output. The child must end with status 2 and the time-out
// message, well before the test's own bound.
std::string relay_until_idle(const std::string& sent) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps our sockets and file
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    port::Socket ours(fds[0]), theirs(fds[1]);
    EXPECT_EQ(::write(fds[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            ::dup2(::fileno(out), 1);
            whois::do_query(ours, "x\r\n", 150ms);
        },
        testing::ExitedWithCode(2), "^Timed out: the server sent nothing for 150 milliseconds\\.\n$");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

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

} // namespace

#endif
