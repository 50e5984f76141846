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
// Output that cannot be written ends the process with status 2 at once:
// after "write error: <reason>" on standard error, or silently when the
// reader has gone (a broken pipe). Nothing more is read from the network.
void out_write(std::string_view text);
void out_line(std::string_view text); // the text and a line feed
void out_flush();
void err_write(std::string_view text);

// What a terminal is given instead of text: the rule appends to out the
// shown form of text. held keeps an end of text that the next piece decides
// and is put before it; at_end decides it as it stands.
using TerminalRule = void (*)(std::string_view text, std::string& held, bool at_end, std::string& out);

// From now on, whatever goes to standard output or error while that stream
// is a terminal or a console is written in the rule's form; a file or a
// pipe still gets the bytes themselves. Each stream is tested once, here,
// so redirected output pays nothing per write.
void show_terminals_through(TerminalRule rule);

} // namespace port
