// Thin-registry lookups: the registry's answer names the registrar's server.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "port/sockets.h"
#include "referral.h"
#include "selection/target.h"
#include "base/bounds.h"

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

inline constexpr std::array<std::string_view, 1> equals_records{"   Domain Name:"};
inline constexpr std::array<std::string_view, 2> full_records{"Registrant Name:SEE SPONSORING REGISTRAR",
                                                              "Domain Name:"};

inline constexpr ThinDialect equals_dialect{"=", equals_records, FormFamily::thin_equals};
inline constexpr ThinDialect full_dialect{"FULL ", full_records, FormFamily::thin_full};

// Where the scan of one answer stands.
enum class ThinScanState {
    seeking_record, // looking for the start of the domain's record
    in_record,      // inside it, looking for the server line
    server_found,   // the server line was seen: the rest is only shown
};

struct ThinScan {
    ThinScanState state = ThinScanState::seeking_record;
    std::optional<std::string> server; // none also when the line named no host
};

// Advances the scan by one response line, exactly as read.
void thin_scan_line(ThinScan& scan, const ThinDialect& d, std::string_view line);

// "=" dialect (.com, .net, .cc): sends the query on the connected socket,
// shows the registry's answer byte for byte through the common relay and
// returns the registrar's server it names, or nothing.
Result<std::optional<std::string>> query_equals(const port::Socket& s, std::string_view object,
                                                std::chrono::milliseconds idle = limits::idle_timeout);

// "FULL " dialect (.org).
Result<std::optional<std::string>> query_full(const port::Socket& s, std::string_view object,
                                              std::chrono::milliseconds idle = limits::idle_timeout);

// The first step of a thin registry's lookup: asks the target's registry on
// port 43 and shows its answer. Answered with the registrar's server, which
// the rest of the lookup asks, or with nothing when it names none.
Outcome ask_thin_registry(const Target& t, std::string_view object);

} // namespace whois
