// How text that may come from a server is shown on a terminal: control
// bytes in a visible form that cannot move the cursor, change the title,
// write the clipboard or start any other terminal command; and, where the
// terminal takes UTF-8 alone, a line in another charset made readable.
#pragma once

#include <string>
#include <string_view>

#include "port/port.h"

namespace whois {

// Appends text to out, each control in its visible form: the C0 controls
// and DEL in caret notation ("^[", "^H", "^?"), a C1 control in UTF-8
// (C2 80 to C2 9F) as U+FFFD. TAB stays; so does every other byte, valid
// UTF-8 or not. For one value that must stay on its line: LF is "^J".
void append_visible(std::string_view text, std::string& out);

// The same for a stream that arrives piece by piece and keeps its line
// ends: LF and a CR directly before LF pass; a bare CR is "^M". With
// state.convert_charset, a line that is not valid UTF-8 is read as
// Windows-1252 and written in UTF-8 (controls still in caret notation; the
// five bytes that code page leaves undefined as U+FFFD); a line is held
// until its end or 16 KiB, then what is held is decided. state.held keeps
// what the next piece decides and is put before it; at_end decides it as it
// stands. Output does not depend on where the stream is cut. Fits
// port::TerminalRule.
void append_visible_stream(std::string_view text, port::TerminalState& state, bool at_end, std::string& out);

} // namespace whois
