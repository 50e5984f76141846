// Disclaimer hiding: drops the first known legal notice of an answer.
#pragma once

#include <span>
#include <string_view>

#include "settings.h"

namespace whois {

// One disclaimer: the line that opens it and the line that closes it. An
// empty end marker means the disclaimer ends at the first empty line.
struct hide_row {
    std::string_view start;
    std::string_view end;
};

extern const std::span<const hide_row> hide_strings;

// Offers one line of an answer, exactly as read (line end included), to the
// filter. Returns 1 when the line is to be hidden, 0 when it is shown, and
// advances the answer's hide state.
int hide_line(int& hide_state, std::string_view line);

} // namespace whois
