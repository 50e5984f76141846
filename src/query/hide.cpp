#include "hide.h"

namespace whois {

// Read from the top; the first start marker that begins a line wins. No
// start marker is a prefix of another, so the order only matters for speed.
constexpr hide_row hide_rows[] = {
    {"NOTICE AND TERMS OF USE: You", ""},
    {"TERMS OF USE: You are not", ""},
    {"NOTICE: Access to .ORG WHOIS", ""},
    {"NOTICE: Access to .INFO WHOIS", ""},
    {"NOTICE: Access to the .aero", ""},
    {"This Registry database contains ONLY .EDU", "type: help"},
    {"% .eu Whois Server", "% of the database"},
    {"The data in Register", ""},
    {"The Data in the Tucows", "RECORD DOES NOT"},
    {" The data contained in the WHOIS", ""},
    {"This whois service currently only", "top-level domains."},
    {"Signature Domains' Whois Service", "agree to abide by the above"},
    {"Access to ASNIC", "by this policy."},
    {"The Data in Gabia", "you agree to abide"},
    {"The data contained in Go Daddy", "is not the registrant"},
    {"Disclaimer: The Global Name Registry", "for any commercial"},
    {"Access to America Online", "time. By accessing"},
    {"% Access and use restricted", ""},
    {"% The data in the WHOIS database of Schlund", ""},
    {"NeuStar, Inc., the Registry", "rules.  For details"},
    {"The data in this whois database is", ""},
    {"By submitting a WHOIS query, you agree you will", "LACK OF A DOMAIN"},
    {"The Data in MarkMonitor.com", ""},
    {"The Data in OnlineNIC", "    By starting this query"},
    {"The data in Bulkregister", ""},
    {"Interdomain's WHOIS", "DOES NOT SIGNIFY"},
    {"The Data provided by Stargate Holdings", "(2) enable any"},
    {"; This data is provided by key-systems.net", ""},
    {"%% BookMyName Whois", "%% this policy"},
    {"The .coop registry WHOIS", "VERIFICATION, NOR DO"},
    {"Tralliance, Inc., the Registry", ""},
    {"NOTICE: Access to the domains information", ""},
    {"%% puntCAT Whois Server", "%% any time."},
};
constinit const std::span<const hide_row> hide_strings{hide_rows};

namespace {

// LF, CR LF or NUL first: the line a marker-less disclaimer ends at.
bool is_empty_line(std::string_view line) {
    return line.empty() || line.front() == '\n' || line.front() == '\r' || line.front() == '\0';
}

} // namespace

int hide_line(int& hide_state, std::string_view line) {
    if (hide_state == HIDE_WATCHING) {
        for (std::size_t r = 0; r < hide_strings.size(); ++r) {
            if (line.starts_with(hide_strings[r].start)) {
                hide_state = static_cast<int>(2 * r);
                return 1;
            }
        }
        return 0;
    }
    // HIDE_OFF, or a state no row stands for: show everything.
    if (hide_state < 0 || static_cast<std::size_t>(hide_state / 2) >= hide_strings.size()) return 0;

    std::string_view end = hide_strings[static_cast<std::size_t>(hide_state / 2)].end;
    if (end.empty()) {
        if (!is_empty_line(line)) return 1;
        hide_state = HIDE_OFF;
        return 0; // the empty line that closes the notice stays
    }
    if (line.starts_with(end)) hide_state = HIDE_OFF;
    return 1;
}

} // namespace whois
