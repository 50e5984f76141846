// How text that may come from a server is shown on a terminal: control
// bytes in a visible form that cannot move the cursor, change the title,
// write the clipboard or start any other terminal command.
#pragma once

#include <string>
#include <string_view>

namespace whois {

// Appends text to out, each control in its visible form: the C0 controls
// and DEL in caret notation ("^[", "^H", "^?"), a C1 control in UTF-8
// (C2 80 to C2 9F) as U+FFFD. TAB stays; so does every other byte, valid
// UTF-8 or not. For one value that must stay on its line: LF is "^J".
void append_visible(std::string_view text, std::string& out);

// The same for a stream that arrives piece by piece and keeps its line
// ends: LF and a CR directly before LF pass; a bare CR is "^M". held keeps
// the end of a piece that the next one decides (a CR, or the first byte of
// a C1 control) and is put before the next piece; at_end decides it as it
// stands. Fits port::TerminalRule.
void append_visible_stream(std::string_view text, std::string& held, bool at_end, std::string& out);

} // namespace whois
