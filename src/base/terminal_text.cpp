#include "base/terminal_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/text.h"
#include "port/byte_marks.h"
#include "port/charsets.h"

namespace whois {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

// How long the undecided part of a line may grow before what is held is
// decided: memory stays the same whatever the length of a line.
constexpr std::size_t decide_bound = 16384;

// A shown byte that waits for the next piece instead.
constexpr std::size_t waits = SIZE_MAX;

// How the bytes of a span are read.
enum class Charset { utf8, cp1252 };

// Text being shown and what follows it.
struct Stream {
    std::string_view text;
    bool line_ends; // LF and CR LF pass: a stream, not one value
    bool at_end;    // nothing follows text
};

// The UTF-8 form of one Windows-1252 byte from 0x80 (two or three bytes).
struct Utf8Form {
    std::array<char, 3> bytes{};
    unsigned char size = 0;
};

// The UTF-8 form of a character of the Basic Multilingual Plane from U+0080.
constexpr Utf8Form utf8_form(char16_t c) {
    Utf8Form f;
    if (c < 0x800) {
        f.bytes = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0};
        f.size = 2;
    } else {
        f.bytes = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (c & 0x3F))};
        f.size = 3;
    }
    return f;
}

// The UTF-8 forms of the Windows-1252 bytes 0x80 to 0xFF.
constexpr std::array<Utf8Form, 128> cp1252_utf8_forms() {
    std::array<Utf8Form, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = utf8_form(port::cp1252_code_point(static_cast<unsigned char>(0x80 + i)));
    return t;
}

constexpr std::array<Utf8Form, 128> cp1252_utf8 = cp1252_utf8_forms();

// What one byte shows as where neither its neighbours nor the kind of text
// change it: caret notation for a control, itself for text, and in a
// Windows-1252 line its UTF-8 form for a byte from 0x80. Size 0: they do
// (CR, LF; 0xC2 in UTF-8).
struct ByteForm {
    std::array<char, 4> bytes{};
    unsigned char size = 0;
};

constexpr std::array<ByteForm, 256> byte_forms(Charset cs) {
    std::array<ByteForm, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) {
        ByteForm& f = t[b];
        if (b == '\r' || b == '\n' || (cs == Charset::utf8 && b == c1_lead)) continue;
        if ((b < 0x20 && b != '\t') || b == 0x7F) {
            f.bytes = {'^', b == 0x7F ? '?' : static_cast<char>(b + 0x40), 0, 0};
            f.size = 2;
        } else if (b < 0x80 || cs == Charset::utf8) {
            f.bytes = {static_cast<char>(b), 0, 0, 0};
            f.size = 1;
        } else {
            const Utf8Form& u = cp1252_utf8[b - 0x80];
            f.bytes = {u.bytes[0], u.bytes[1], u.bytes[2], 0};
            f.size = u.size;
        }
    }
    return t;
}

// Each byte's form, looked up where the scan has marked it.
constexpr std::array<ByteForm, 256> utf8_forms = byte_forms(Charset::utf8);
constexpr std::array<ByteForm, 256> cp1252_forms = byte_forms(Charset::cp1252);

// Output gathered on the stack and appended to the string in large pieces,
// so that each byte is written through a pointer and a run is copied 64
// bytes at a time (past its end, into room that the next bytes take).
class Writer {
public:
    // Room one 64-byte block of text needs at most: three bytes for each
    // and one more shown with the last, and what a run copied 64 bytes at a
    // time may write beyond its end.
    static constexpr std::size_t block_room = 64 * 3 + 3 + 64;

    // cppcheck-suppress uninitMemberVar ; buf_ is written before it is read
    explicit Writer(std::string& out) : out_(out) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { flush(); }

    // Where the next bytes go, with block_room for them.
    char* reserve() {
        if (static_cast<std::size_t>(buf_ + sizeof buf_ - end_) < block_room) flush();
        return end_;
    }
    void commit(char* end) { end_ = end; }

private:
    void flush() {
        out_.append(buf_, static_cast<std::size_t>(end_ - buf_));
        end_ = buf_;
    }
    std::string& out_;
    char buf_[16384]; // NOLINT(cppcoreguidelines-pro-type-member-init): written before it is read
    char* end_ = buf_;
};

// Copies a run of at most 64 bytes, 16 or 64 of them when at least 64 are
// there to read (the bytes past the run are overwritten by what comes next),
// so that a short run costs no call and its length no loop.
char* copy_run(const char* src, std::size_t size, const char* src_end, char* d) {
    if (src_end - src >= 64) {
        std::memcpy(d, src, 16); // most runs between controls are short
        if (size > 16) std::memcpy(d + 16, src + 16, 48);
    } else
        std::memcpy(d, src, size);
    return d + size;
}

// Writes a control in caret notation ("^[", "^?").
char* put_caret(unsigned char b, char* d) {
    d[0] = '^';
    d[1] = b == 0x7F ? '?' : static_cast<char>(b + 0x40);
    return d + 2;
}

// Shows the byte at i, a control or the lead byte of a C1 control in UTF-8;
// returns where the next run starts, or waits.
std::size_t show_marked(const Stream& s, std::size_t i, char*& d) {
    auto b = static_cast<unsigned char>(s.text[i]);
    bool last = i + 1 == s.text.size();
    if (last && !s.at_end && (b == c1_lead || (b == '\r' && s.line_ends))) return waits;
    if (b == c1_lead) {
        if (last || !is_c1_tail(static_cast<unsigned char>(s.text[i + 1]))) {
            *d++ = static_cast<char>(b);
            return i + 1;
        }
        std::memcpy(d, replacement.data(), replacement.size());
        d += replacement.size();
        return i + 2;
    }
    bool ends_line = s.line_ends && (b == '\n' || (b == '\r' && !last && s.text[i + 1] == '\n'));
    if (b == '\t' || ends_line)
        *d++ = static_cast<char>(b);
    else
        d = put_caret(b, d);
    return i + 1;
}

// Shows the marked byte at i; returns where the next run starts, or waits.
inline std::size_t show_one(const Stream& s, std::size_t i, Charset cs, char*& d) {
    auto b = static_cast<unsigned char>(s.text[i]);
    const ByteForm& f = (cs == Charset::utf8 ? utf8_forms : cp1252_forms)[b];
    if (f.size == 0) return show_marked(s, i, d); // CR, LF, and in UTF-8 the lead byte of C1
    std::memcpy(d, f.bytes.data(), f.bytes.size());
    d += f.size;
    return i + 1;
}

// Shows the block text[i, i + n) through d. Returns where the next block
// starts, or waits (at then says which byte waits).
std::size_t show_block(const Stream& s, std::size_t i, std::size_t n, Charset cs, std::size_t& at, char*& d) {
    const unsigned kinds = port::mark_controls | (cs == Charset::utf8 ? port::mark_c2 : port::mark_high);
    const char* p = s.text.data();
    const char* end = p + s.text.size();
    std::uint64_t marks = port::marked_bytes(p + i, n, kinds);
    std::size_t run = i;                                      // the first byte not shown yet
    if (cs == Charset::cp1252 && std::popcount(marks) > 24) { // dense: one byte after the other
        for (at = run; at < i + n; at = run)
            if ((run = show_one(s, at, cs, d)) == waits) return waits;
        return run;
    }
    for (; marks != 0; marks &= marks - 1) {
        at = i + static_cast<std::size_t>(std::countr_zero(marks));
        if (at < run) continue; // shown with the byte before it
        d = copy_run(p + run, at - run, end, d);
        if ((run = show_one(s, at, cs, d)) == waits) return waits;
    }
    if (run < i + n) {
        d = copy_run(p + run, i + n - run, end, d);
        run = i + n;
    }
    return run;
}

// Shows text[from, to) read as cs; the bytes after to only tell how the last
// ones end. Returns to, or the index of the last byte of text when it waits.
std::size_t show_span(const Stream& s, std::size_t from, std::size_t to, Charset cs, Writer& w) {
    std::size_t i = from;
    while (i < to) {
        std::size_t n = std::min<std::size_t>(64, to - i);
        char* d = w.reserve();
        std::size_t at = 0;
        std::size_t next = show_block(s, i, n, cs, at, d);
        w.commit(d);
        if (next == waits) return at;
        i = next;
    }
    return to;
}

// Index of the first byte from 0x80 in text from i, or its size.
std::size_t first_high(std::string_view text, std::size_t i) {
    for (; i < text.size(); i += 64) {
        std::size_t n = std::min<std::size_t>(64, text.size() - i);
        std::uint64_t high = port::marked_bytes(text.data() + i, n, port::mark_high);
        if (high != 0) return i + static_cast<std::size_t>(std::countr_zero(high));
    }
    return text.size();
}

// Index after the LF that ends the line holding i, or the size of text.
std::size_t line_end(std::string_view text, std::size_t i) {
    std::size_t lf = text.find('\n', i);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

// How much of text[from, to) is whole, valid UTF-8 sequences; bad when what
// follows is no UTF-8 at all, rather than a sequence that to cuts off.
struct Utf8Start {
    std::size_t size;
    bool bad;
};

Utf8Start valid_utf8(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t i = from;
    while ((i = first_high(text.substr(0, to), i)) < to) {
        int n = port::utf8_sequence(text.substr(i, to - i));
        if (n <= 0) return {i - from, n == 0};
        i += static_cast<std::size_t>(n);
    }
    return {to - from, false};
}

// The current line has a byte from 0x80 at h. Shows the part of it from h
// that is decided UTF-8 and returns where the rest starts; sets cp1252 (and
// returns h) when the line is not UTF-8; returns waits when it cannot tell
// before more of the line comes.
std::size_t decide_line(const Stream& s, std::size_t h, bool& cp1252, Writer& w) {
    std::size_t end = line_end(s.text, h);
    std::size_t to = std::min(end, h + decide_bound);
    Utf8Start valid = valid_utf8(s.text, h, to);
    bool complete = s.text[end - 1] == '\n' || s.at_end;
    if (valid.bad || (to == end && complete && valid.size < to - h)) {
        cp1252 = true;
        return h;
    }
    if (to == end && !complete) return waits;
    // The whole line, or as much of it as may be held: UTF-8 up to there.
    // Nothing in it waits: the line has ended, or more of it follows.
    std::size_t upto = h + valid.size;
    show_span(s, h, upto, Charset::utf8, w);
    return upto;
}

// A stream for a terminal that takes UTF-8 alone, line by line: a line of
// UTF-8 as it is, any other read as Windows-1252. Returns where showing
// stopped; the rest waits for the next piece.
std::size_t show_lines(const Stream& s, bool& cp1252, Writer& w) {
    std::size_t i = 0;
    while (i < s.text.size()) {
        if (cp1252) {
            std::size_t end = line_end(s.text, i);
            std::size_t stop = show_span(s, i, end, Charset::cp1252, w);
            if (stop < end) return stop;
            cp1252 = s.text[end - 1] != '\n';
            i = end;
            continue;
        }
        // Up to the first byte from 0x80 the two charsets read the same.
        std::size_t high = first_high(s.text, i);
        std::size_t stop = show_span(s, i, high, Charset::utf8, w);
        if (stop < high || high == s.text.size()) return stop;
        i = decide_line(s, high, cp1252, w);
        if (i == waits) return high;
    }
    return i;
}

} // namespace

void append_visible(std::string_view text, std::string& out) {
    Writer w(out);
    show_span(Stream{text, false, true}, 0, text.size(), Charset::utf8, w);
}

void append_visible_stream(std::string_view text, port::TerminalState& state, bool at_end, std::string& out) {
    std::string joined;
    if (!state.held.empty()) {
        joined = state.held;
        joined += text;
        text = joined;
    }
    Stream s{text, true, at_end};
    std::size_t stop = 0;
    {
        Writer w(out);
        stop = state.convert_charset ? show_lines(s, state.line_cp1252, w)
                                     : show_span(s, 0, text.size(), Charset::utf8, w);
    }
    state.held.assign(text.substr(stop));
}

} // namespace whois
