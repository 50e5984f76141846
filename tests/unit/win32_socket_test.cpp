// The Winsock backend under the same reader as elsewhere: lines across
// pieces, the end of an answer, and the idle limit.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <winsock2.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "port/sockets.h"

namespace {

using namespace std::chrono_literals;

// A one-connection server on 127.0.0.1 that records the query and sends
// its pieces with a pause between them, then waits linger before closing.
struct Server {
    SOCKET listener = INVALID_SOCKET;
    std::uint16_t port = 0;
    std::string query;
    std::thread thread;

    Server(std::vector<std::string> pieces, std::chrono::milliseconds linger) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        // The address was bound with port 0, so the system chose a free one, and getsockname reads
        // it back for clients to use.
        int len = sizeof sa;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        ::listen(listener, 1);
        // The thread writes query, and received() reads it only after join, so the two never touch
        // it at once.
        thread = std::thread([this, pieces, linger] {
            SOCKET c = ::accept(listener, nullptr, nullptr);
            char buf[256];
            // Only the first recv is recorded, at most 256 bytes.
            int n = ::recv(c, buf, sizeof buf, 0);
            if (n > 0) query.assign(buf, static_cast<std::size_t>(n));
            for (const auto& p : pieces) {
                ::send(c, p.data(), static_cast<int>(p.size()), 0);
                // The pause lets the client read each piece on its own, so lines must be joined
                // across reads.
                std::this_thread::sleep_for(50ms);
            }
            // With linger longer than the client's idle limit, the client stops reading before the
            // connection closes.
            std::this_thread::sleep_for(linger);
            ::closesocket(c);
        });
    }
    // The query, once the server is done.
    std::string received() {
        thread.join();
        return query;
    }
    // This joins the thread when received() was never called, so the thread is never destroyed
    // while still joinable.
    ~Server() {
        if (thread.joinable()) thread.join();
        ::closesocket(listener);
    }
};

struct Answer {
    std::vector<std::string> lines;
    bool timed_out = false;
};

Answer ask(Server& server, std::chrono::milliseconds idle) {
    Answer a;
    port::Connected c = port::connect_first(port::resolve_host("127.0.0.1"), server.port, 5s, 250ms);
    // If the connection fails, the answer comes back empty and the tests fail on lines.
    if (!c.socket.valid()) return a;
    const port::Socket& s = c.socket;
    const std::string q = "example.org\r\n";
    EXPECT_EQ(port::sock_write(s, q.data(), q.size()), static_cast<long>(q.size()));
    port::LineReader r(s, idle);
    // An 8-byte buffer holds at most 7 characters, so "long line\n" comes back as "long li" and
    // then "ne\n".
    char line[8];
    for (int guard = 0; guard < 100; ++guard) {
        if (port::sock_gets(line, sizeof line, r) == 0) break;
        a.lines.push_back(line);
    }
    a.timed_out = r.timed_out;
    return a;
}

class Win32Socket : public ::testing::Test {
protected:
    void SetUp() override { port::sock_startup(); }
    void TearDown() override { port::sock_cleanup(); }
};

TEST_F(Win32Socket, LinesAcrossPiecesUntilClose) {
    Server server({"one\ntw", "o\nlong line\nla", "st"}, 0ms);
    Answer a = ask(server, 5s);
    // The pieces "la" and "st" become one line, "last", which ends without a newline when the
    // server closes.
    EXPECT_EQ(a.lines, (std::vector<std::string>{"one\n", "two\n", "long li", "ne\n", "last"}));
    EXPECT_FALSE(a.timed_out);
    EXPECT_EQ(server.received(), "example.org\r\n");
}

TEST_F(Win32Socket, SilentServerEndsAtIdleLimit) {
    Server server({"x\n"}, 1s);
    auto start = std::chrono::steady_clock::now();
    Answer a = ask(server, 300ms);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(a.lines, (std::vector<std::string>{"x\n"}));
    // A timeout shows the reader stopped on the 300 ms idle limit instead of waiting for the
    // server to close.
    EXPECT_TRUE(a.timed_out);
    EXPECT_LT(waited, 2500ms);
}

} // namespace

#endif
