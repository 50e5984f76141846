// RFC 9224 bootstrap: longest domain suffix, longest address prefix, the AS
// range and the entity tag that name an RDAP service.
#include "rdap_bootstrap.h"

#include <algorithm>

#include "rdap/rdap_json.h"
#include "port/url.h"
#include "selection/numbers.h"
#include "base/text.h"

namespace whois {

namespace {

// Compares the first len bits, most significant first. For example, bit 9 is byte 1 with mask
// 0x40. A len above 128 would index past the 16 bytes.
bool same_prefix(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b, int len) {
    for (int bit = 0; bit < len; ++bit) {
        auto i = static_cast<std::size_t>(bit / 8);
        int mask = 0x80 >> (bit % 8);
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}

bool is_string_array(JsonValue j) {
    if (!j.is_array()) return false;
    for (const auto& e : j)
        if (!e.is_string()) return false;
    return true;
}

// The service's base URL: the first https one, else the first.
std::string pick_url(JsonValue urls) {
    // Entries that are not http(s) URLs are skipped. An https URL ends the search, and otherwise
    // the first http one is kept. The result is "" when none is usable.
    std::string chosen;
    for (const auto& u : urls) {
        std::string s = u.text();
        if (!port::is_http_url(s)) continue;
        if (port::url_scheme(s) == "https") {
            chosen = s;
            break;
        }
        if (chosen.empty()) chosen = s;
    }
    if (!chosen.empty() && chosen.back() != '/') chosen += '/';
    return chosen;
}

// How well an entry matches: -1 not at all, larger is better.
std::int64_t entry_score(const std::string& entry, const RdapObject& o) {
    switch (o.kind) {
    case RdapKind::domain: {
        const std::string& name = o.key;
        // The entry must be a suffix that starts at a label boundary. For name "a.example.com",
        // the entry "com" gives at=10 with name[9]=='.', so it scores 3. For name "bcom", the same
        // entry gives at=1 with name[0]=='b', so it scores -1.
        if (entry.empty() || entry.size() > name.size()) return -1;
        std::size_t at = name.size() - entry.size();
        if (!equal_ascii_folded(std::string_view(name).substr(at), entry)) return -1;
        if (at != 0 && name[at - 1] != '.') return -1;
        return static_cast<std::int64_t>(entry.size());
    }
    case RdapKind::ipv4:
    case RdapKind::ipv6: {
        // An address range entry of ipv4.json or ipv6.json.
        std::optional<Network> range = parse_network(entry, o.kind == RdapKind::ipv6);
        // The range's prefix may be no longer than the object's, and they must agree on its bits.
        // A longer prefix scores higher.
        if (!range || range->prefix_len > o.prefix_len ||
            !same_prefix(range->address, o.ip, range->prefix_len))
            return -1;
        return range->prefix_len;
    }
    case RdapKind::autnum: {
        // An entry without a dash is a single number, so low equals high.
        std::size_t dash = entry.find('-');
        auto low = parse_u32(entry.substr(0, dash));
        auto high = dash == std::string::npos ? low : parse_u32(entry.substr(dash + 1));
        if (!low || !high || o.asn < *low || o.asn > *high) return -1;
        // A range's width is subtracted so a narrower range scores higher. For example, "1-10"
        // scores 0xffffffff-9 and beats "1-100".
        return std::int64_t{0xffffffff} - (*high - *low); // the narrowest range
    }
    case RdapKind::entity:
        // Every matching tag scores 0, so the first matching service wins.
        return equal_ascii_folded(entry, o.key) ? 0 : -1;
    case RdapKind::none:
        break;
    }
    return -1;
}

} // namespace

std::string_view bootstrap_file(RdapKind kind) {
    switch (kind) {
    case RdapKind::domain:
        return "dns.json";
    case RdapKind::ipv4:
        return "ipv4.json";
    case RdapKind::ipv6:
        return "ipv6.json";
    case RdapKind::autnum:
        return "asn.json";
    case RdapKind::entity:
        return "object-tags.json";
    case RdapKind::none:
        break;
    }
    return {};
}

std::optional<std::string> bootstrap_service(std::string_view registry, const RdapObject& object) {
    JsonDocument doc;
    // nullopt means the text is no JSON object or has no "services" array, which differs from ""
    // (no match).
    if (read_answer(registry, doc) != AnswerRead::ok || !doc.root().is_object()) return std::nullopt;
    JsonValue services = doc.root().member("services");
    if (!services.is_array()) return std::nullopt;
    // An entity with an empty key matches nothing, so "" comes back before any scoring.
    if (object.kind == RdapKind::entity && object.key.empty()) return std::string();

    // object-tags.json puts the registrant's contacts first.
    std::size_t keys_at = object.kind == RdapKind::entity ? 1 : 0;
    std::int64_t best = -1;
    std::string chosen;
    for (const auto& service : services) {
        JsonValue keys = service[keys_at];
        JsonValue urls = service[keys_at + 1];
        if (!is_string_array(keys) || !is_string_array(urls)) continue;
        for (const auto& k : keys) {
            std::int64_t score = entry_score(k.text(), object);
            // The comparison is strict, so on a tie the earlier service is kept. A service without
            // a usable URL leaves best unchanged, and a later entry can still take the score.
            if (score > best) {
                std::string url = pick_url(urls);
                if (url.empty()) continue;
                best = score;
                chosen = std::move(url);
            }
        }
    }
    // This is "" when no entry of any service matched.
    return chosen;
}

} // namespace whois
