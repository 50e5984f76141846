// Standard output and error.
#pragma once

#include <string>
#include <string_view>

namespace port {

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

} // namespace port
