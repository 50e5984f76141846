// RFC 9224 bootstrap: longest domain suffix, longest address prefix, the AS
// range and the entity tag that name an RDAP service.
#include "rdap_bootstrap.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "rdap_json.h"
#include "port/url.h"
#include "selection/classifier.h"
#include "base/text.h"

namespace whois {

namespace {

using json = nlohmann::json;

// Decimal digits only, at most 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    // Ten digits at most keeps the 64-bit accumulator from overflowing before the 32-bit check;
    // "4294967296" passes the length test but fails that check. An empty text or any non-digit
    // fails.
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!isasciidigit(c)) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xffffffffu) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// Each of the first three parts must end at a dot, and the fourth runs to the end. Each part is 1
// to 3 digits and at most 255. Leading zeros are accepted, so "010" reads as 10. Extra parts fail
// because the fourth part then holds a dot: for "1.2.3.4.5" it is "4.5".
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view s) {
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t dot = i < 3 ? s.find('.') : s.size();
        if (dot == std::string_view::npos || dot == 0 || dot > 3) return std::nullopt;
        std::optional<std::uint32_t> v = parse_u32(s.substr(0, dot));
        if (!v || *v > 255) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(*v);
        s.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    return out;
}

// "address/len" split; the length defaults to the full width.
bool split_prefix(std::string_view text, int width, std::string_view& address, int& len) {
    std::size_t slash = text.find('/');
    address = text.substr(0, slash);
    len = width;
    if (slash == std::string_view::npos) return true;
    std::optional<std::uint32_t> v = parse_u32(text.substr(slash + 1));
    if (!v || *v > static_cast<std::uint32_t>(width)) return false;
    len = static_cast<int>(*v);
    return true;
}

// Bits are compared most significant first. Bit 9 is byte 1, mask 0x40. A len of 0 matches any
// address.
bool same_prefix(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b, int len) {
    for (int bit = 0; bit < len; ++bit) {
        auto i = static_cast<std::size_t>(bit / 8);
        int mask = 0x80 >> (bit % 8);
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}

// An address range entry of ipv4.json or ipv6.json.
bool parse_range(std::string_view text, bool v6, std::array<std::uint8_t, 16>& addr, int& len) {
    std::string_view address;
    if (!split_prefix(text, v6 ? 128 : 32, address, len)) return false;
    // The array is cleared so that an IPv4 range fills the first four bytes and leaves zeros after
    // them, the same layout as the object's ip.
    addr = {};
    if (v6) {
        auto a = parse_ipv6(address);
        if (!a) return false;
        addr = *a;
    } else {
        auto a = parse_ipv4(address);
        if (!a) return false;
        std::copy(a->begin(), a->end(), addr.begin());
    }
    return true;
}

bool is_string_array(const json& j) {
    if (!j.is_array()) return false;
    for (const auto& e : j)
        if (!e.is_string()) return false;
    return true;
}

// The service's base URL: the first https one, else the first.
std::string pick_url(const json& urls) {
    // URLs that are not http(s) are skipped. An http one is kept only as a fallback until an https
    // one turns up. The result is "" when none qualifies, and the trailing '/' lets a path be
    // appended directly.
    std::string chosen;
    for (const auto& u : urls) {
        const auto& s = u.get_ref<const std::string&>();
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
std::int64_t entry_score(const std::string& entry, const rdap_object& o) {
    // For a domain, the entry must be a whole-label suffix. With name "example.com" and entry
    // "com", at is 8 and name[7] is '.', so the score is 3. The entry "ple.com" fails the dot
    // test. For addresses, the entry's prefix must be no longer than the object's and must cover
    // it, and a longer prefix scores higher.
    switch (o.kind) {
    case rdap_kind::domain: {
        const std::string& name = o.key;
        if (entry.empty() || entry.size() > name.size()) return -1;
        std::size_t at = name.size() - entry.size();
        if (!equal_ascii_folded(std::string_view(name).substr(at), entry)) return -1;
        if (at != 0 && name[at - 1] != '.') return -1;
        return static_cast<std::int64_t>(entry.size());
    }
    case rdap_kind::ipv4:
    case rdap_kind::ipv6: {
        std::array<std::uint8_t, 16> addr{};
        int len = 0;
        if (!parse_range(entry, o.kind == rdap_kind::ipv6, addr, len)) return -1;
        if (len > o.prefix_len || !same_prefix(addr, o.ip, len)) return -1;
        return len;
    }
    case rdap_kind::autnum: {
        std::size_t dash = entry.find('-');
        auto low = parse_u32(entry.substr(0, dash));
        auto high = dash == std::string::npos ? low : parse_u32(entry.substr(dash + 1));
        if (!low || !high || o.asn < *low || o.asn > *high) return -1;
        // A narrower range scores higher: "64496-64511" spans 15, so it beats a range spanning
        // thousands. A single number spans 0 and scores highest.
        return std::int64_t{0xffffffff} - (*high - *low); // the narrowest range
    }
    case rdap_kind::entity:
        // Any tag match scores 0, so the first matching service wins.
        return equal_ascii_folded(entry, o.key) ? 0 : -1;
    case rdap_kind::none:
        break;
    }
    return -1;
}

} // namespace

// Only ASCII letters are folded, so other bytes must match exactly.
bool equal_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text) {
    std::string_view s = text;
    std::array<std::uint8_t, 16> out{};
    std::array<std::uint16_t, 8> groups{};
    int count = 0;
    // gap counts the groups read before "::" stood; -1 means there was none.
    int gap = -1; // where "::" stands, in groups
    if (s.substr(0, 2) == "::") {
        gap = 0;
        s.remove_prefix(2);
    }
    while (!s.empty()) {
        std::size_t end = s.find(':');
        std::string_view part = s.substr(0, end);
        // A dotted quad is taken only as the last part and only when at most six groups come
        // before it, because it fills two groups.
        if (part.find('.') != std::string_view::npos && end == std::string_view::npos && count <= 6) {
            auto v4 = parse_ipv4(part);
            if (!v4) return std::nullopt;
            groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]);
            groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]);
            break;
        }
        if (part.empty() || part.size() > 4 || count == 8) return std::nullopt;
        unsigned v = 0;
        for (char c : part) {
            if (hex_value(c) < 0) return std::nullopt;
            v = v * 16 + static_cast<unsigned>(hex_value(c));
        }
        groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(v);
        if (end == std::string_view::npos) break;
        s.remove_prefix(end + 1);
        // A colon right after the separator marks "::" here. A second "::" is rejected. A trailing
        // "::", as in "1::", leaves s empty and ends the loop.
        if (!s.empty() && s.front() == ':') {
            if (gap >= 0) return std::nullopt;
            gap = count;
            s.remove_prefix(1);
        } else if (s.empty()) {
            return std::nullopt; // a single trailing colon
        }
    }
    // Without "::" there must be exactly eight groups. With it there may be at most seven, since
    // "::" stands for at least one zero group.
    if (gap < 0 && count != 8) return std::nullopt;
    if (gap >= 0 && count > 7) return std::nullopt;
    std::array<std::uint16_t, 8> full{};
    auto n = static_cast<std::size_t>(count);
    // The groups after the gap move to the end. For "2001:db8::1" the groups are [2001, db8, 1]
    // with gap 2, so tail is 1 and full becomes 2001, db8, then five zeros, then 1.
    std::size_t tail = gap < 0 ? 0 : n - static_cast<std::size_t>(gap);
    for (std::size_t i = 0; i < n - tail; ++i) full[i] = groups[i];
    for (std::size_t i = 0; i < tail; ++i) full[8 - tail + i] = groups[n - tail + i];
    for (std::size_t i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xff);
    }
    return out;
}

rdap_object rdap_classify(std::string_view object) {
    rdap_object o;
    // "AS" needs at least one more character. When the rest is neither a number nor a dotted form,
    // classification goes on with the whole text, so "asia.com" becomes a domain.
    bool as_prefix = object.size() > 2 && ascii_lower(object[0]) == 'a' && ascii_lower(object[1]) == 's';
    std::string_view number = object.substr(as_prefix ? 2 : 0);
    if (as_prefix) {
        while (!number.empty() && number.front() == ' ') number.remove_prefix(1); // "AS 1200"
        std::optional<std::uint32_t> n = parse_u32(number);
        // A zero from parse_asn_dotted is taken as no match. A colon rules this form out, leaving
        // such text to the IPv6 test.
        if (!n && number.find(':') == std::string_view::npos && parse_asn_dotted(number) != 0)
            n = parse_asn_dotted(number); // the dotted form, "AS2.100"
        if (n) {
            o.kind = rdap_kind::autnum;
            o.asn = *n;
            o.path = "autnum/" + std::to_string(*n);
            return o;
        }
        // All digits that failed to parse means the number is over 32 bits, and the result is kind
        // none. "AS " with nothing after it lands here too.
        if (std::all_of(number.begin(), number.end(), isasciidigit)) return o; // beyond 32 bits
    }
    if (object.empty() || object.find_first_of(" \t@") != std::string_view::npos) return o;

    std::string_view address;
    // Any colon means IPv6. The path keeps the text as typed, prefix included, as in
    // "ip/2001:db8::/32".
    if (object.find(':') != std::string_view::npos) {
        if (!split_prefix(object, 128, address, o.prefix_len)) return o;
        auto a = parse_ipv6(address);
        if (!a) return o;
        o.kind = rdap_kind::ipv6;
        o.ip = *a;
        o.path = "ip/" + std::string(object);
        return o;
    }
    if (parse_ipv4_loose(object) != 0 || object.substr(0, 8) == "0.0.0.0/" || object == "0.0.0.0") {
        if (!split_prefix(object, 32, address, o.prefix_len)) return o;
        auto a = parse_ipv4(address);
        if (!a) return o;
        o.kind = rdap_kind::ipv4;
        std::copy(a->begin(), a->end(), o.ip.begin());
        o.path = "ip/" + std::string(object);
        return o;
    }
    // A slash that was not part of an address prefix makes the text none of the kinds.
    if (object.find('/') != std::string_view::npos) return o;

    if (object.find('.') != std::string_view::npos) {
        o.kind = rdap_kind::domain;
        // The key is lower-cased so that entry_score compares suffixes against one form.
        for (char c : object) o.key += ascii_lower(c);
        o.path = "domain/" + port::percent_encode_segment(o.key);
        return o;
    }

    // A handle: its tag is what follows the last dash ("ABC123-ARIN").
    o.kind = rdap_kind::entity;
    // With no dash the key stays empty, and bootstrap_service then returns "" without searching.
    std::size_t dash = object.rfind('-');
    if (dash != std::string_view::npos) o.key = object.substr(dash + 1);
    o.path = "entity/" + port::percent_encode_segment(object);
    return o;
}

std::string_view bootstrap_file(rdap_kind kind) {
    switch (kind) {
    case rdap_kind::domain:
        return "dns.json";
    case rdap_kind::ipv4:
        return "ipv4.json";
    case rdap_kind::ipv6:
        return "ipv6.json";
    case rdap_kind::autnum:
        return "asn.json";
    case rdap_kind::entity:
        return "object-tags.json";
    case rdap_kind::none:
        break;
    }
    return {};
}

std::optional<std::string> bootstrap_service(std::string_view registry, const rdap_object& object) {
    json doc;
    // Text that is not JSON, is too big, or is not a JSON object with a services array gives
    // nothing rather than "".
    if (read_answer(registry, doc) != answer_read::ok || !doc.is_object()) return std::nullopt;
    auto services = doc.find("services");
    if (services == doc.end() || !services->is_array()) return std::nullopt;
    if (object.kind == rdap_kind::entity && object.key.empty()) return std::string();

    // object-tags.json puts the registrant's contacts first.
    std::size_t keys_at = object.kind == rdap_kind::entity ? 1 : 0;
    std::int64_t best = -1;
    std::string chosen;
    for (const auto& service : *services) {
        if (!service.is_array() || service.size() < keys_at + 2) continue;
        const json& keys = service[keys_at];
        const json& urls = service[keys_at + 1];
        if (!is_string_array(keys) || !is_string_array(urls)) continue;
        for (const auto& k : keys) {
            std::int64_t score = entry_score(k.get_ref<const std::string&>(), object);
            // Only a strictly higher score replaces the choice, so among equal scores the earliest
            // service keeps it.
            if (score > best) {
                std::string url = pick_url(urls);
                // A service with no usable URL does not raise best, so a later service can still
                // win at the same score.
                if (url.empty()) continue;
                best = score;
                chosen = std::move(url);
            }
        }
    }
    // chosen stays "" when no entry matched.
    return chosen;
}

} // namespace whois
