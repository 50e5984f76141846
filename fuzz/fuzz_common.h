// Helpers shared by the fuzz targets: an answer served over a socket pair,
// standard output captured in memory, and the line splitting that the
// relay's reader must match.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "port/streams.h"
#include "port/sockets.h"

// A broken invariant is a finding: report it and abort, so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz {

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The answer waits in the socket, followed by the end of the stream. The
// server end stays open (only its sending side is shut), so the client's
// query still finds a reader. Returns {client, server}.
inline std::pair<port::Socket, port::Socket> served(std::string_view answer) {
    int sv[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0);
    port::Socket client(sv[0]), server(sv[1]);
    std::size_t done = 0;
    while (done < answer.size()) {
        ssize_t w = ::send(sv[1], answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
        FUZZ_CHECK(w > 0); // the targets cap their input below the buffer size
        done += static_cast<std::size_t>(w);
    }
    ::shutdown(sv[1], SHUT_WR);
    return {std::move(client), std::move(server)};
}

// Largest answer the targets pass through a socket pair in one go.
inline constexpr std::size_t max_answer = 64 * 1024;

// Standard output goes to an in-memory file; take() returns what was
// written since the last call.
inline void capture_stdout() {
    int fd = ::memfd_create("stdout", 0);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::dup2(fd, 1) == 1);
    ::close(fd);
}

inline std::string take_stdout() {
    port::out_flush();
    std::fflush(stdout);
    off_t end = ::lseek(1, 0, SEEK_CUR);
    std::string out(static_cast<std::size_t>(end), '\0');
    FUZZ_CHECK(::pread(1, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()));
    FUZZ_CHECK(::ftruncate(1, 0) == 0);
    ::lseek(1, 0, SEEK_SET);
    return out;
}

// Pieces as the line reader must return them for a buffer of `size` bytes:
// up to and including a line feed, at most size - 1 bytes each.
inline std::vector<std::string_view> pieces(std::string_view data, std::size_t size) {
    std::vector<std::string_view> out;
    while (!data.empty()) {
        std::size_t n = data.find('\n');
        n = n == std::string_view::npos ? data.size() : n + 1;
        if (n > size - 1) n = size - 1;
        out.push_back(data.substr(0, n));
        data.remove_prefix(n);
    }
    return out;
}

inline bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace fuzz
