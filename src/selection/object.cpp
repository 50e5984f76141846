// The one reading of an object: the scanning numbers first, then the strict
// kind, in the order that keeps an AS number, an address and a domain apart.
#include "object.h"

#include <algorithm>

#include "base/text.h"

namespace whois {

namespace {

bool begins_with_as(std::string_view s) {
    return s.size() >= 2 && ascii_lower(s[0]) == 'a' && ascii_lower(s[1]) == 's';
}

// An AS number after "as" (blanks first allowed: "AS 1200"), in decimal or
// in the dotted form. False when the text is no AS number.
bool read_strict_asn(ObjectDescription& d) {
    std::string_view number = d.text.substr(2);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    std::optional<std::uint32_t> n = parse_u32(number);
    if (!n && number.find(':') == std::string_view::npos && d.dotted_asn != 0)
        n = d.dotted_asn; // the dotted form, "AS2.100"
    if (!n) return false;
    d.kind = ObjectKind::autnum;
    d.asn = *n;
    return true;
}

// An address or network of the width; the kind stays none when it does not
// parse.
void read_address(ObjectDescription& d, ObjectKind kind) {
    std::optional<Network> n = parse_network(d.text, kind == ObjectKind::ipv6);
    if (!n) return;
    d.address = n->address;
    d.prefix_len = n->prefix_len;
    d.kind = kind;
}

// The strict kind, and the parts that go with it.
void read_strict(ObjectDescription& d) {
    std::string_view t = d.text;
    if (d.as_prefix && t.size() > 2) {
        if (read_strict_asn(d)) return;
        std::string_view number = t.substr(2);
        number.remove_prefix(std::min(number.find_first_not_of(' '), number.size()));
        if (std::all_of(number.begin(), number.end(), is_ascii_digit)) return; // beyond 32 bits
    }
    if (t.empty() || t.find_first_of(" \t@") != std::string_view::npos) return;
    if (t.find(':') != std::string_view::npos) return read_address(d, ObjectKind::ipv6);
    if (d.loose_ipv4 != 0 || t.substr(0, 8) == "0.0.0.0/" || t == "0.0.0.0")
        return read_address(d, ObjectKind::ipv4);
    if (t.find('/') != std::string_view::npos) return;
    if (std::size_t dot = t.rfind('.'); dot != std::string_view::npos) {
        d.kind = ObjectKind::domain;
        d.top_label = t.substr(dot + 1);
        return;
    }
    d.kind = ObjectKind::entity;
    if (std::size_t dash = t.rfind('-'); dash != std::string_view::npos) d.handle_tag = t.substr(dash + 1);
}

} // namespace

ObjectDescription describe_object(std::string_view text) {
    ObjectDescription d;
    d.text = text;
    d.as_prefix = begins_with_as(text);
    if (d.as_prefix) {
        d.decimal_asn = read_decimal_as(text.substr(2));
        d.dotted_asn = text.size() > 2 ? parse_asn_dotted(text.substr(2)) : 0;
    }
    d.loose_ipv4 = parse_ipv4_loose(text);
    if (std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        d.ipv6_first = read_hex_group(text);
        d.ipv6_second = read_hex_group(text.substr(colon + 1));
    }
    read_strict(d);
    return d;
}

} // namespace whois
