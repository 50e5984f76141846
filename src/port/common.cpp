// The parts of the port layer that are the same on every platform: the
// standard output buffer and the buffered line reader.
#include <cstring>

#include "backend.h"
#include "port.h"

namespace port {

namespace {

// Standard output buffer: large writes keep the relay close to a raw copy.
char out_buf[65536];
std::size_t out_len = 0;

// Refills the reader's buffer; false when the answer has ended.
bool fill(LineReader& r) {
    if (r.ended) return false;
    out_flush(); // show what has arrived before waiting for more
    long n = backend::receive(r.fd, r.buf, sizeof r.buf, r.idle_timeout);
    if (n <= 0) {
        r.timed_out = n < 0;
        r.ended = true; // closed, failed or silent too long: all end the answer
        return false;
    }
    r.pos = 0;
    r.len = static_cast<std::size_t>(n);
    return true;
}

} // namespace

void out_write(std::string_view text) {
    if (text.size() > sizeof out_buf - out_len) {
        out_flush();
        if (text.size() >= sizeof out_buf) {
            backend::write_out(text.data(), text.size());
            return;
        }
    }
    std::memcpy(out_buf + out_len, text.data(), text.size());
    out_len += text.size();
}

void out_flush() {
    backend::write_out(out_buf, out_len);
    out_len = 0;
}

void err_write(std::string_view text) {
    out_flush();
    backend::write_err(text.data(), text.size());
}

std::size_t sock_gets(char* out, std::size_t size, LineReader& r) {
    std::size_t count = 0;
    while (count + 1 < size) {
        if (r.pos == r.len && !fill(r)) break;
        std::size_t want = size - 1 - count;
        std::size_t avail = r.len - r.pos;
        std::size_t take = avail < want ? avail : want;
        const char* src = r.buf + r.pos;
        const void* lf = std::memchr(src, '\n', take);
        if (lf != nullptr) take = static_cast<std::size_t>(static_cast<const char*>(lf) - src) + 1;
        std::memcpy(out + count, src, take);
        count += take;
        r.pos += take;
        if (lf != nullptr) break;
    }
    if (size > 0) out[count] = '\0';
    return count;
}

} // namespace port
