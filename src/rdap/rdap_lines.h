// The line writer of RDAP text: labels, continuation lines, nesting and the
// caps on a value and on the whole text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rdap_render.h"

namespace whois {

class RdapLines {
public:
    RdapLines(const TextSink& write, RenderCaps caps);

    // Nesting depth of the lines that follow; each level indents two blanks.
    void set_depth(int depth);

    // Starts a field: the first non-empty line of its value gets the label,
    // every other line is indented under it. Blank lines are left out.
    void add(std::string_view label, std::string_view value);

    // More lines of the field last started (a remark's description).
    void more(std::string_view value);

    // Writes what is still buffered; call once at the end.
    void finish();

    // True once the text cap has cut the answer: nothing more is written.
    bool cut() const { return text_cut_; }

private:
    // One line of the current value, labelled or indented, within the value cap.
    void add_line(std::string_view part);
    // Writes line_ unless the text cap is reached; then says so, once.
    void put_line();
    // Appends text to line_ as it may be shown (every label and value goes here).
    void append_clean(std::string_view text);
    // Buffers text, handing it on in large pieces.
    void write_out(std::string_view text);

    const TextSink& write_;
    RenderCaps caps_;
    std::string buffer_;      // what is not written yet
    std::string line_;        // the line being made
    std::string label_;       // the current field's label, cleaned
    std::size_t indent_ = 0;  // of the nesting depth
    std::size_t written_ = 0; // bytes of text so far
    std::size_t value_used_ = 0;
    bool labelled_ = false; // the current field's label is out
    bool value_cut_ = false;
    bool text_cut_ = false;
};

// A server's text of several lines made fit for one message: every line
// after the first indented under it, so that none can pass for a line of
// the program's own; blank lines and the CR of a CR LF are left out.
std::string indented_lines(std::string_view text, std::string_view indent = "  ");

} // namespace whois
