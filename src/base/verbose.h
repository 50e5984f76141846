// The progress lines of --verbose, written in one place.
#pragma once

#include <string>
#include <string_view>

#include "port/streams.h"
#include "settings.h"

namespace whois {

// Writes the text to standard output in verbose mode; nothing otherwise.
inline void verbose(std::string_view text) {
    if (verbose_mode) port::out_write(text);
}

// "Using server HOST." and the query string, before a port-43 query.
inline void verbose_query(std::string_view server, std::string_view query) {
    verbose("Using server " + std::string(server) + ".\nQuery string: \"" + std::string(query) + "\"\n\n");
}

} // namespace whois
