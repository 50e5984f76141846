// Thin-registry lookups: the registry's answer names the registrar's server.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "port/port.h"
#include "referral.h"
#include "settings.h"

namespace whois {

// How one thin registry is asked and how its answer names the registrar.
// Each dialect knows the registry's answers of today and of before: any of
// its record starts opens the domain's record, and the first line inside the
// record of a server line form of its family names the server.
struct ThinDialect {
    std::string_view query_prefix;                  // sent before the object
    std::span<const std::string_view> record_start; // begins the domain's record
    FormFamily servers;                             // the server line forms of its record
};

inline constexpr std::array<std::string_view, 1> crsnic_records{"   Domain Name:"};
inline constexpr std::array<std::string_view, 2> pir_records{"Registrant Name:SEE SPONSORING REGISTRAR",
                                                             "Domain Name:"};

inline constexpr ThinDialect crsnic_dialect{"=", crsnic_records, FormFamily::thin_equals};
inline constexpr ThinDialect pir_dialect{"FULL ", pir_records, FormFamily::thin_full};

// Where the scan of one answer stands: 0 looking for the record, 1 inside
// it looking for the server line, 2 server line seen.
struct ThinScan {
    int state = 0;
    std::optional<std::string> server; // none also when the line named no host
};

// Advances the scan by one response line, exactly as read.
void thin_scan_line(ThinScan& scan, const ThinDialect& d, std::string_view line);

// "=" dialect (.com, .net, .cc). Shows the registry's answer byte for byte
// and returns the registrar's server, or nothing.
std::optional<std::string> query_crsnic(const port::Socket& s, std::string_view object,
                                        std::chrono::milliseconds idle = limits::idle_timeout);

// "FULL " dialect (.org).
std::optional<std::string> query_pir(const port::Socket& s, std::string_view object,
                                     std::chrono::milliseconds idle = limits::idle_timeout);

} // namespace whois
