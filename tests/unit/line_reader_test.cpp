// The buffered line reader must return exactly the lines a reader taking
// one byte per receive call would, however the bytes arrive.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "port/sockets.h"
#include "posix_sockets.h"

namespace {

using namespace std::chrono_literals;

using test_sockets::Pair;
using test_sockets::socket_pair;

// Lines as a reader taking one byte at a time would cut them.
std::vector<std::string> reference_lines(const std::string& data, std::size_t size) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : data) {
        cur += c;
        if (c == '\n' || cur.size() == size - 1) {
            lines.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::vector<std::string> read_all(port::LineReader& r, std::size_t size) {
    std::vector<std::string> lines;
    std::vector<char> buf(size);
    while (std::size_t n = port::sock_gets(buf.data(), size, r)) {
        EXPECT_EQ(buf[n], '\0');
        lines.emplace_back(buf.data(), n);
    }
    return lines;
}

TEST(SockGets, MatchesByteAtATimeReader) {
    std::mt19937 rng(7);
    const std::string alphabet("ab\n\r\0 ", 6);
    for (int round = 0; round < 40; ++round) {
        std::string data;
        std::size_t len = rng() % 60000;
        for (std::size_t i = 0; i < len; ++i) data += alphabet[rng() % (round % 2 ? 2 : alphabet.size())];
        std::size_t size = round % 3 == 0 ? 2000 : 2 + rng() % 50;

        Pair p = socket_pair();
        std::thread writer([&] {
            std::mt19937 wrng(static_cast<unsigned>(round));
            std::size_t off = 0;
            while (off < data.size()) {
                std::size_t n = std::min<std::size_t>(1 + wrng() % 5000, data.size() - off);
                ASSERT_EQ(::write(static_cast<int>(p.theirs.get()), data.data() + off, n),
                          static_cast<ssize_t>(n));
                off += n;
            }
            p.theirs = port::Socket();
        });
        port::LineReader reader(p.ours, 5s);
        std::vector<std::string> got = read_all(reader, size);
        writer.join();
        EXPECT_EQ(got, reference_lines(data, size)) << "round " << round;
        EXPECT_FALSE(reader.timed_out);
    }
}

TEST(SockGets, SilentPeerEndsAtTheIdleLimit) {
    Pair p = socket_pair();
    ASSERT_EQ(::write(static_cast<int>(p.theirs.get()), "partial", 7), 7);
    port::LineReader reader(p.ours, 200ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_all(reader, 2000), std::vector<std::string>{"partial"});
    EXPECT_TRUE(reader.timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

} // namespace

#endif
