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
    // Take what has already arrived without waiting; only when nothing has
    // is the output flushed and the idle limit started. A fast answer thus
    // costs one receive per buffer and no wait, and standard output still
    // shows every line before the program waits on the network.
    for (;;) {
        long n = backend::receive_now(r.fd, r.buf, sizeof r.buf);
        if (n < 0) {
            out_flush();
            if (!backend::wait_readable(r.fd, r.idle_timeout)) {
                r.timed_out = r.ended = true;
                return false;
            }
            continue;
        }
        if (n == 0) {
            r.ended = true; // closed or failed: both end the answer
            return false;
        }
        r.pos = 0;
        r.len = static_cast<std::size_t>(n);
        return true;
    }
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
