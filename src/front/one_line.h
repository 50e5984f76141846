// A query goes to the server as one line: a line break in a word of the
// command line would send a second query of the caller's making.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace whois {

// Fails when a word of the command line (program name first) holds a CR
// or LF, naming the word; checked before anything is sent.
Result<void> refuse_line_breaks(const std::vector<std::string>& words);

} // namespace whois
