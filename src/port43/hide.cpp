#include "hide.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace whois {

// Read from the top; the first start marker that begins a line wins. No
// start marker is a prefix of another, so the order only matters for speed.
constexpr HideRow hide_rows[] = {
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
constinit const std::span<const HideRow> disclaimer_markers{hide_rows};

namespace {

static_assert(std::size(hide_rows) <= 64, "a row's bit must fit in a slot");
static_assert(std::all_of(std::begin(hide_rows), std::end(hide_rows),
                          [](const HideRow& r) { return r.start.size() >= hide_key_bytes; }),
              "every start marker has a whole key");

// The slots for one multiplier; nothing when two keys would share a slot.
constexpr std::optional<HideKeySlots> slots_for(std::uint64_t multiplier) {
    HideKeySlots slots{};
    for (std::size_t r = 0; r < std::size(hide_rows); ++r) {
        std::uint64_t key = hide_key(hide_rows[r].start);
        HideKeySlot& s = slots[hide_slot_of(key, multiplier)];
        if (s.rows != 0 && s.key != key) return std::nullopt;
        s.key = key;
        s.rows |= std::uint64_t{1} << r;
    }
    return slots;
}

// The first odd multiplier from a fixed start that gives every key a slot
// of its own, found while compiling.
constexpr std::uint64_t find_multiplier() {
    std::uint64_t m = 0x9e3779b97f4a7c15;
    while (!slots_for(m)) m += 2;
    return m;
}

constexpr std::uint64_t multiplier = find_multiplier();

// Each start marker's second eight bytes as one number (zero when it is
// shorter): rows that share their first eight bytes are told apart by them.
constexpr auto second_keys() {
    std::array<std::uint64_t, std::size(hide_rows)> keys{};
    for (std::size_t r = 0; r < keys.size(); ++r)
        if (hide_rows[r].start.size() >= 2 * hide_key_bytes)
            keys[r] = hide_key(hide_rows[r].start.substr(hide_key_bytes));
    return keys;
}

constexpr auto row_second_keys = second_keys();

// Whether the line begins with row r's start marker; the second key rules
// out most lines before the bytes are compared one by one.
bool begins_with_start(std::string_view line, std::size_t r) {
    std::string_view start = hide_rows[r].start;
    if (line.size() < start.size()) return false;
    if (start.size() >= 2 * hide_key_bytes && hide_key(line.substr(hide_key_bytes)) != row_second_keys[r])
        return false;
    return line.starts_with(start);
}

// LF, CR LF or NUL first: the line a marker-less disclaimer ends at.
bool is_empty_line(std::string_view line) {
    return line.empty() || line.front() == '\n' || line.front() == '\r' || line.front() == '\0';
}

} // namespace

constinit const std::uint64_t hide_slot_multiplier = multiplier;
constinit const HideKeySlots hide_slots = *slots_for(multiplier);

bool hide_step(HideState& hide_state, std::string_view line) {
    if (hide_state.mode == HideMode::watching) {
        // Only the rows whose marker begins with the line's first eight
        // bytes, in table order: the first that begins the line wins.
        for (std::uint64_t m = hide_candidates(line); m != 0; m &= m - 1) {
            auto r = static_cast<std::size_t>(std::countr_zero(m));
            if (begins_with_start(line, r)) {
                hide_state = HideState::inside(r);
                return true;
            }
        }
        return false;
    }
    // HideMode::off, or a state no row stands for: show everything.
    if (!hide_state.is_inside() || hide_state.row >= disclaimer_markers.size()) return false;

    std::string_view end = disclaimer_markers[hide_state.row].end;
    if (end.empty()) {
        if (!is_empty_line(line)) return true;
        hide_state = HideMode::off;
        return false; // the empty line that closes the notice stays
    }
    if (line.starts_with(end)) hide_state = HideMode::off;
    return true;
}

} // namespace whois
