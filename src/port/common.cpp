// The parts of the port layer that are the same on every platform: the
// standard output buffer, receiving and the buffered line reader.
#include <cstring>
#include <optional>

#include "backend.h"
#include "process.h"
#include "streams.h"
#include "sockets.h"

namespace port {

namespace {

// Standard output buffer: large writes keep the relay close to a raw copy.
char out_buf[65536];
std::size_t out_len = 0;

Transcriber the_transcriber;

// Something written to standard error was lost: the run cannot end with 0.
bool err_lost = false;

// A standard stream as show_terminals_through found it: on a terminal,
// text goes out in the rule's form, and state waits for the next piece.
struct Shown {
    TerminalRule rule = nullptr; // none: the bytes themselves
    TerminalState state;
    std::string shown; // the shown form of one write, kept to reuse its room
};
Shown shown_out, shown_err;

// Writes text to one stream in the form it shows; 0 or the error.
int write_shown(int (*write)(const char*, std::size_t), Shown& s, std::string_view text, bool at_end) {
    if (s.rule == nullptr) return text.empty() ? 0 : write(text.data(), text.size());
    s.shown.clear();
    s.rule(text, s.state, at_end, s.shown);
    return s.shown.empty() ? 0 : write(s.shown.data(), s.shown.size());
}

int write_out_shown(std::string_view text, bool at_end = false) {
    return write_shown(backend::write_out, shown_out, text, at_end);
}

// Every message to standard error is whole: nothing is held back.
int write_err_checked(const char* p, std::size_t n) {
    int e = write_shown(backend::write_err, shown_err, std::string_view(p, n), true);
    if (e != 0) err_lost = true;
    return e;
}

// Writes the pending output; 0 or the error that stopped it. The buffer is
// emptied either way, so that nothing is written twice. at_end also shows
// what a terminal's rule still holds.
int flush_pending(bool at_end = false) {
    std::size_t n = out_len;
    out_len = 0;
    if (n == 0 && !at_end) return 0;
    return write_out_shown(std::string_view(out_buf, n), at_end);
}

// A reader that has gone (a broken pipe) is reported like any other
// failure: where SIGPIPE is not ignored it has ended the process already,
// as it ends other tools in a pipeline.
void report_write_error(int error) {
    std::string line = "write error: " + backend::error_text(error) + "\n";
    write_err_checked(line.data(), line.size());
}

[[noreturn]] void output_failed(int error) {
    report_write_error(error);
    backend::end_process(2);
}

// Waits for the answer's next bytes; false, with the reason noted in r,
// when the answer has ended instead: silent past the idle limit (measured
// from idle_end) or too slow. Waits are cut short to check the speed rule.
bool wait_for_bytes(Receiver& r, std::chrono::steady_clock::time_point idle_end) {
    using std::chrono::milliseconds;
    auto now = std::chrono::steady_clock::now();
    milliseconds idle_left = std::chrono::ceil<milliseconds>(idle_end - now);
    bool readable = idle_left.count() > 0 && backend::wait_readable(r.fd, r.speed.wait_limit(idle_left));
    if (!readable && std::chrono::steady_clock::now() >= idle_end) {
        r.timed_out = r.ended = true;
        return false;
    }
    if (!r.speed.note(0)) {
        r.too_slow = r.ended = true;
        return false;
    }
    return true;
}

// Refills the reader's buffer; false when the answer has ended.
bool fill(LineReader& r) {
    std::size_t n = sock_read(r, r.buf, sizeof r.buf);
    r.pos = 0;
    r.len = n;
    return n > 0;
}

} // namespace

void set_transcriber(const Transcriber& t) { the_transcriber = t; }

const Transcriber& transcriber() { return the_transcriber; }

void out_write(std::string_view text) {
    if (the_transcriber.shown != nullptr) return the_transcriber.shown(text);
    if (text.size() > sizeof out_buf - out_len) {
        out_flush();
        if (text.size() >= sizeof out_buf) {
            if (int e = write_out_shown(text)) output_failed(e);
            return;
        }
    }
    std::memcpy(out_buf + out_len, text.data(), text.size());
    out_len += text.size();
}

void out_line(std::string_view text) {
    if (the_transcriber.shown != nullptr) {
        the_transcriber.shown(text);
        return the_transcriber.shown("\n");
    }
    if (text.size() >= sizeof out_buf - out_len) {
        out_flush();
        if (text.size() >= sizeof out_buf) {
            out_write(text);
            out_write("\n");
            return;
        }
    }
    std::memcpy(out_buf + out_len, text.data(), text.size());
    out_len += text.size();
    out_buf[out_len++] = '\n';
}

void out_flush() {
    if (int e = flush_pending()) output_failed(e);
}

void show_terminals_through(TerminalRule rule) {
    shown_out.rule = backend::is_terminal(1) ? rule : nullptr;
    shown_err.rule = backend::is_terminal(2) ? rule : nullptr;
    shown_out.state.convert_charset = shown_err.state.convert_charset = !backend::console_converts_charsets();
}

void err_write(std::string_view text) {
    // The message still goes out after a failed flush, then the run ends.
    // What standard output held is shown first: the message comes between.
    int e = flush_pending(true);
    if (e != 0) report_write_error(e);
    write_err_checked(text.data(), text.size());
    if (e != 0) backend::end_process(2);
}

void exit_process(int status) {
    if (void (*finish)() = the_transcriber.finish) {
        the_transcriber = {};
        finish(); // may end the run itself, which then comes here again
    }
    if (int e = flush_pending(true)) output_failed(e);
    backend::end_process(status == 0 && err_lost ? 2 : status);
}

SpeedWatch::SpeedWatch(SpeedRule rule) : rule_(rule), start_(std::chrono::steady_clock::now()) {}

bool SpeedWatch::note(std::size_t n) {
    bytes_ += n;
    auto now = std::chrono::steady_clock::now();
    if (rule_.min_bytes == 0 || now - start_ < rule_.window) return true;
    // A wait may end a little after the window: what came with it counts.
    bool enough = bytes_ >= rule_.min_bytes;
    start_ = now;
    bytes_ = 0;
    return enough;
}

std::string duration_text(std::chrono::milliseconds d) {
    if (d.count() == 1000) return "1 second";
    return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " seconds"
                                 : std::to_string(d.count()) + " milliseconds";
}

std::string too_slow_text(const SpeedRule& rule) {
    return "too slow: the server sent fewer than " + std::to_string(rule.min_bytes) + " bytes in " +
           duration_text(rule.window);
}

std::chrono::milliseconds SpeedWatch::wait_limit(std::chrono::milliseconds cap) const {
    if (rule_.min_bytes == 0) return cap;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(start_ + rule_.window -
                                                             std::chrono::steady_clock::now());
    if (left.count() < 1) left = std::chrono::milliseconds(1);
    return left < cap ? left : cap;
}

std::size_t sock_read(Receiver& r, char* buf, std::size_t size) {
    if (r.ended) return 0;
    // Take what has already arrived without waiting; only when nothing has
    // is the output flushed and the idle limit started. A fast answer thus
    // costs one receive per buffer and no wait, and standard output still
    // shows every line before the program waits on the network.
    std::optional<std::chrono::steady_clock::time_point> idle_end;
    for (;;) {
        long n = backend::receive_now(r.fd, buf, size);
        if (n == backend::nothing_yet) {
            out_flush();
            if (!idle_end) idle_end = std::chrono::steady_clock::now() + r.idle_timeout;
            if (!wait_for_bytes(r, *idle_end)) return 0;
            continue;
        }
        if (n == backend::receive_failed) r.failed = true;
        if (n <= 0) {
            r.ended = true;
            return 0;
        }
        // Bytes in hand are delivered even when they come too late; the
        // answer ends after them.
        if (!r.speed.note(static_cast<std::size_t>(n))) r.too_slow = r.ended = true;
        if (the_transcriber.received != nullptr)
            the_transcriber.received(std::string_view(buf, static_cast<std::size_t>(n)));
        return static_cast<std::size_t>(n);
    }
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
