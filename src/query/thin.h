// Thin-registry lookups: the registry's answer names the registrar's server.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "port/port.h"
#include "settings.h"

namespace whois {

// How one thin registry is asked and how its answer names the registrar.
struct thin_dialect {
    std::string_view query_prefix; // sent before the object
    std::string_view record_start; // begins the domain's record
    std::string_view server_line;  // names the registrar's server
    int value_colon;               // the value follows this colon of the line
    bool blank_ends_value;         // a blank ends the value, or belongs to it
};

inline constexpr thin_dialect crsnic_dialect{"=", "   Domain Name:", "   Whois Server:", 1, true};
inline constexpr thin_dialect pir_dialect{"FULL ", "Registrant Name:SEE SPONSORING REGISTRAR",
                                          "Registrant Street1:Whois Server:", 2, false};

// Where the scan of one answer stands: 0 looking for the record, 1 inside
// it looking for the server line, 2 server found.
struct thin_scan {
    int state = 0;
    std::optional<std::string> server;
};

// Advances the scan by one response line, exactly as read.
void thin_scan_line(thin_scan& scan, const thin_dialect& d, std::string_view line);

// "=" dialect (.com, .net, .cc). Shows the registry's answer byte for byte
// and returns the registrar's server, or nothing.
std::optional<std::string> query_crsnic(const port::Socket& s, std::string_view object,
                                        std::chrono::milliseconds idle = limits::idle_timeout);

// "FULL " dialect (.org).
std::optional<std::string> query_pir(const port::Socket& s, std::string_view object,
                                     std::chrono::milliseconds idle = limits::idle_timeout);

} // namespace whois
