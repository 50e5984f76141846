#include "one_line.h"

namespace whois {

namespace {

// The word with its line breaks spelt out, so that the message stays one
// line: "a\nb" becomes a\nb with a backslash.
std::string spelt_out(const std::string& word) {
    std::string out;
    for (char c : word) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

Result<void> refuse_line_breaks(const std::vector<std::string>& words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].find_first_of("\r\n") == std::string::npos) continue;
        return Failure{"Argument " + std::to_string(i) + " (\"" + spelt_out(words[i]) +
                       "\") holds a line break: a query is sent as one line."};
    }
    return {};
}

} // namespace whois
