#include "rdap_lines.h"

#include "base/terminal_text.h"

#include <algorithm>

namespace whois {

namespace {

// Continuation lines start under the value, but never further right than this.
constexpr std::size_t max_value_column = 32;

// Written once this much is buffered.
constexpr std::size_t flush_size = std::size_t{16} << 10;

// "16 KiB" or "100 bytes".
std::string size_text(std::size_t n) {
    if (n >= 1024 && n % 1024 == 0) return std::to_string(n / 1024) + " KiB";
    return std::to_string(n) + " bytes";
}

// The longest start of text of at most n bytes that ends on a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, std::size_t n) {
    if (text.size() <= n) return text;
    std::size_t end = n;
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return text.substr(0, end);
}

} // namespace

RdapLines::RdapLines(const TextSink& write, RenderCaps caps) : write_(write), caps_(caps) {}

void RdapLines::set_depth(int depth) { indent_ = static_cast<std::size_t>(depth) * 2; }

void RdapLines::add(std::string_view label, std::string_view value) {
    label_.clear();
    line_.clear();
    append_clean(label);
    label_.swap(line_);
    labelled_ = false;
    value_cut_ = false;
    value_used_ = 0;
    more(value);
}

void RdapLines::more(std::string_view value) {
    std::size_t start = 0;
    while (start <= value.size() && !value_cut_ && !text_cut_) {
        std::size_t end = std::min(value.find('\n', start), value.size());
        std::string_view part = value.substr(start, end - start);
        while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.remove_suffix(1);
        if (!part.empty()) add_line(part);
        start = end + 1;
    }
}

void RdapLines::add_line(std::string_view part) {
    std::size_t room = caps_.value - std::min(caps_.value, value_used_);
    std::string_view shown = utf8_prefix(part, room);
    value_used_ += part.size();
    line_.assign(indent_, ' ');
    if (!labelled_) {
        line_ += label_;
        line_ += ": ";
    } else {
        line_.append(std::min(label_.size() + 2, max_value_column), ' ');
    }
    if (!shown.empty()) {
        append_clean(shown);
        line_ += '\n';
        put_line();
    }
    if (shown.size() < part.size() && !text_cut_) {
        value_cut_ = true;
        line_.assign(indent_ + std::min(label_.size() + 2, max_value_column), ' ');
        line_ += "[value cut at " + size_text(caps_.value) + "]\n";
        put_line();
    }
    labelled_ = true;
}

void RdapLines::put_line() {
    if (text_cut_) return;
    if (written_ + line_.size() > caps_.text) {
        text_cut_ = true;
        line_ = "[text cut at " + size_text(caps_.text) + ": the rest of this answer is not shown]\n";
    }
    written_ += line_.size();
    write_out(line_);
}

// A value keeps to its line and shows its control bytes visibly, in a
// file too, so that it never starts a line of its own making or moves the
// cursor of a terminal that shows the file later.
void RdapLines::append_clean(std::string_view text) { append_visible(text, line_); }

void RdapLines::write_out(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= flush_size) finish();
}

std::string indented_lines(std::string_view text, std::string_view indent) {
    std::string out;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!out.empty()) {
            out += '\n';
            out += indent;
        }
        out += line;
    }
    return out;
}

void RdapLines::finish() {
    if (buffer_.empty()) return;
    write_(buffer_);
    buffer_.clear();
}

} // namespace whois
