#include "base/terminal_text.h"

#include "base/text.h"

namespace whois {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

void append_caret(unsigned char b, std::string& out) {
    out += '^';
    out += b == 0x7F ? '?' : static_cast<char>(b + 0x40);
}

// Appends the shown form of text; returns how many bytes at its end were
// left for the next piece (only when a stream keeps its line ends and the
// piece is not the last).
std::size_t append_shown(std::string_view text, bool line_ends, bool at_end, std::string& out) {
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        bool last = i + 1 == text.size();
        if (last && !at_end && (b == c1_lead || (b == '\r' && line_ends))) return 1;
        bool line_end = line_ends && (b == '\n' || (b == '\r' && !last && text[i + 1] == '\n'));
        if (b == c1_lead && !last && is_c1_tail(static_cast<unsigned char>(text[i + 1]))) {
            out += replacement;
            ++i;
        } else if ((b < 0x20 || b == 0x7F) && b != '\t' && !line_end) {
            append_caret(b, out);
        } else {
            out += static_cast<char>(b);
        }
    }
    return 0;
}

} // namespace

void append_visible(std::string_view text, std::string& out) { append_shown(text, false, true, out); }

void append_visible_stream(std::string_view text, std::string& held, bool at_end, std::string& out) {
    std::string joined;
    if (!held.empty()) {
        joined = held;
        joined += text;
        text = joined;
    }
    std::size_t left = append_shown(text, true, at_end, out);
    held.assign(text.substr(text.size() - left));
}

} // namespace whois
