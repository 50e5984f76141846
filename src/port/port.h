// The operating-system layer. Everything above it is the same code on every
// platform; the POSIX and Win32 backends each implement this interface.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port {

// ---- Option scanner (getopt.cpp, shared by all backends) -----------------

extern int optind;
extern int opterr;
extern int optopt;
extern int optreset;
extern const char* optarg;

// What the scanner returns for a long option. Codes stay below 32, so they
// never meet an option letter; each long option has one code here and one
// row in getopt.cpp.
inline constexpr int opt_version = 1; // --version
inline constexpr int opt_verbose = 2; // --verbose
inline constexpr int opt_idn = 3;     // --idn
inline constexpr int opt_rdap = 5;    // --rdap
inline constexpr int opt_json = 6;    // --json
// "-nobanner" and "-accepteula", whole words only: scripts written for other
// Windows WHOIS tools pass them, and they mean nothing here.
inline constexpr int opt_ignored = 7;

// True for the code of a long option rather than a letter.
constexpr bool is_long_option(int ch) { return ch > 0 && ch < 32; }

// Scans one option of argv per call; see getopt.cpp for the exact rules.
// Returns an option letter, the code of a long option, '?' or ':' for
// errors and "--help", and -1 when the options are over.
int getopt(int argc, char* const argv[], const char* optstring);

// ---- Process -----------------------------------------------------------

// The command line as UTF-8 words (argv[0] included). On Windows a word
// "/?" asks for the usage text, as "--help" does.
std::vector<std::string> command_line(int argc, char** argv);

// On Windows, when the program is alone on its console (started from
// Explorer, whose window closes with it), asks for a key before it goes.
void keep_window_open();

// The value of an environment variable, or nothing when it is not defined.
std::optional<std::string> get_env(const char* name);

// ---- Standard streams --------------------------------------------------

// Makes sure standard input, output and error exist before any socket can
// take their place (a socket on descriptor 1 would receive the answer). A
// closed one is put on the null device for reading only, so that writing to
// it still fails and is reported. Call first thing in main.
void guard_std_streams();

// Standard output is buffered here and written in large blocks; out_flush()
// pushes it out. Writing to standard error always flushes standard output
// first, so a console shows both in the order they happened.
//
// Output that cannot be written ends the process with status 2 at once,
// after "write error: <reason>" on standard error; a reader that has gone
// is one such reason where SIGPIPE is ignored and on Windows (elsewhere
// SIGPIPE ends the process first). Nothing more is read from the network.
void out_write(std::string_view text);
void out_line(std::string_view text); // the text and a line feed
void out_flush();
void err_write(std::string_view text);

// What a terminal's rule keeps from one piece of a stream to the next.
struct TerminalState {
    // Set here: the terminal takes UTF-8 alone, so a line in another
    // charset is converted (a Windows console converts such bytes itself).
    bool convert_charset = false;
    std::string held;         // an end of text the next piece decides; put before it
    bool line_cp1252 = false; // the rest of the current line is Windows-1252
};

// What a terminal is given instead of text: the rule appends to out the
// shown form of text, keeping in state what the next piece decides; at_end
// decides it as it stands.
using TerminalRule = void (*)(std::string_view text, TerminalState& state, bool at_end, std::string& out);

// From now on, whatever goes to standard output or error while that stream
// is a terminal or a console is written in the rule's form; a file or a
// pipe still gets the bytes themselves. Each stream is tested once, here,
// so redirected output pays nothing per write.
void show_terminals_through(TerminalRule rule);

// Ends the process with the given status after flushing standard output
// (a failed flush ends it with status 2 as above; so does a status of 0
// when something written to standard error was lost).
[[noreturn]] void exit_process(int status);

// A run that writes one document of its own (--json) sees through these
// what goes over every port-43 connection, and takes standard output's text
// instead of it being written. An unset member sees nothing.
struct Transcriber {
    void (*sent)(std::string_view bytes) = nullptr;     // what each sock_write sent
    void (*received)(std::string_view bytes) = nullptr; // what each sock_read received
    void (*shown)(std::string_view text) = nullptr;     // standard output's text, not written
    void (*finish)() = nullptr; // once, in exit_process, with standard output restored
};
void set_transcriber(const Transcriber& t);
// The transcriber set, for the platforms' sock_write.
const Transcriber& transcriber();

// ---- Sockets -----------------------------------------------------------

using sock_t = std::intptr_t;
inline constexpr sock_t invalid_sock = -1;

// Start-up and clean-up of the socket library (no-ops on POSIX).
void sock_startup();
void sock_cleanup();

// Owns one socket handle and closes it when it goes out of scope.
class Socket {
public:
    Socket() = default;
    explicit Socket(sock_t fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    sock_t get() const { return fd_; }
    bool valid() const { return fd_ != invalid_sock; }
    sock_t release() {
        sock_t fd = fd_;
        fd_ = invalid_sock;
        return fd;
    }

private:
    sock_t fd_ = invalid_sock;
};

// Text of the last failed socket or system call, for "connect: <reason>".
std::string last_error_text();

// One address of a server, without the port.
struct NetAddress {
    bool ipv6 = false;
    std::array<std::uint8_t, 16> bytes{}; // network byte order; IPv4 uses the first 4
    std::uint32_t scope_id = 0;           // zone of an IPv6 link-local address
};

// Every address of a host name or IPv4/IPv6 literal: the IPv4 ones in the
// resolver's order, then the IPv6 ones. Empty when the host has none.
std::vector<NetAddress> resolve_host(const std::string& host);

// Port of a TCP service name (host byte order), or nothing.
std::optional<std::uint16_t> tcp_service_port(const std::string& name);

// A new stream socket of either family; not valid() on failure (see
// last_error_text()).
Socket sock_create(bool ipv6 = false);

// The socket of the first address that accepts, or not valid() when none
// did; failed_call then names the call that failed ("socket" when no socket
// could be had at all, else "connect"; see last_error_text()).
struct Connected {
    Socket socket;
    const char* failed_call = nullptr;
};

// Tries the addresses in order until one connects, all within the timeout
// (sends on the socket are bounded by it too). An attempt still under way
// after the stagger does not hold up the next: that one starts beside it,
// and whichever connects first is kept. A failed attempt hands over at
// once.
Connected connect_first(const std::vector<NetAddress>& addrs, std::uint16_t port,
                        std::chrono::milliseconds timeout, std::chrono::milliseconds stagger);

// Sends the whole buffer, however many send calls it takes. Returns the
// number of bytes sent, or -1 on failure.
long sock_write(const Socket& s, const char* buf, std::size_t len);

// The low-speed rule of one exchange: fewer than min_bytes within a window
// of this length ends it, so that a server trickling bytes cannot hold the
// run. A min_bytes of 0 turns the rule off.
struct SpeedRule {
    std::size_t min_bytes = 0;
    std::chrono::milliseconds window{60'000};
};

// Counts an exchange's bytes against its speed rule, one window after the
// other; each window starts when the last one is checked.
class SpeedWatch {
public:
    explicit SpeedWatch(SpeedRule rule);

    // Notes n more bytes. False when a window has closed with fewer than the
    // rule's minimum: the exchange is too slow.
    bool note(std::size_t n);

    // How long a wait may last before the window must be checked: the
    // time left in it, or cap when that is sooner or the rule is off.
    std::chrono::milliseconds wait_limit(std::chrono::milliseconds cap) const;

    const SpeedRule& rule() const { return rule_; }

private:
    SpeedRule rule_;
    std::chrono::steady_clock::time_point start_;
    std::size_t bytes_ = 0;
};

// How a length of time is written in messages: "1 second", "60 seconds",
// or milliseconds when it is no whole number of seconds.
std::string duration_text(std::chrono::milliseconds d);

// Why an exchange ended under its speed rule, in the same words on every
// path: "too slow: the server sent fewer than 1200 bytes in 60 seconds".
std::string too_slow_text(const SpeedRule& rule);

// One answer being received. The answer ends when the peer closes, when a
// receive fails (failed: last_error_text() tells why), when nothing comes
// for idle_timeout (timed_out) or when it comes slower than the speed rule
// allows (too_slow).
struct Receiver {
    explicit Receiver(const Socket& s, std::chrono::milliseconds idle, SpeedRule rule = {})
        : fd(s.get()), idle_timeout(idle), speed(rule) {}
    sock_t fd;
    std::chrono::milliseconds idle_timeout; // longest wait for the next byte
    SpeedWatch speed;
    bool timed_out = false;
    bool too_slow = false;
    bool failed = false;
    bool ended = false; // closed, failed, timed out or too slow
};

// Receives the next bytes of the answer into buf, at most size of them,
// waiting when none have arrived yet. Returns the byte count, or 0 when the
// answer has ended. Pending standard output is flushed before any wait on
// the network, so the user sees each line as it arrives.
std::size_t sock_read(Receiver& r, char* buf, std::size_t size);

// Per-connection read buffer behind sock_gets.
struct LineReader : Receiver {
    explicit LineReader(const Socket& s, std::chrono::milliseconds idle, SpeedRule rule = {})
        : Receiver(s, idle, rule) {}
    std::size_t pos = 0, len = 0;
    char buf[16384];
};

// Reads the next line: bytes up to and including a line feed, at most
// size - 1 of them, NUL-terminated in out. Returns the number of bytes
// stored, or 0 when the answer has ended.
std::size_t sock_gets(char* out, std::size_t size, LineReader& r);

} // namespace port
