// A query goes to the server as one line: a line break in a word of the
// command line would send a second query of the caller's making.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace whois {

// The status of a run whose command line (program name first) holds a CR
// or LF in a word, after saying which word on standard error; nothing when
// every word is one line. Checked before anything is sent.
std::optional<int> refuse_line_breaks(const std::vector<std::string>& words);

} // namespace whois
