// Placeholder until the disclaimer table lands.
#include "hide.h"

namespace whois {

const std::array<hide_row, 33> hide_strings{};

int hide_line(int& hide_state, std::string_view line) {
    (void)hide_state;
    (void)line;
    return 0;
}

} // namespace whois
