// Invisible format characters (Unicode category Cf): bidirectional
// overrides, zero-width spaces and joiners, the byte order mark. Shown on a
// screen they reorder or hide the text around them, so a name from a server
// that holds one can pass for another.
#pragma once

#include <string_view>

namespace whois {

// True for a code point of category Cf.
bool is_format_char(char32_t c);

// True when the UTF-8 text holds a character of category Cf. Bytes that
// are no well-formed UTF-8 are skipped, not decoded.
bool holds_format_char(std::string_view utf8);

} // namespace whois
