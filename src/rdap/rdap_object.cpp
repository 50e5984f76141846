/*
 * Turns an object's text, or its description, into its RDAP name: kind, address, prefix length and
 * ASN are copied as described, then a path and key are built for the kind.
 */
#include "rdap_object.h"

#include "base/text.h"
#include "port/url.h"

namespace whois {

RdapObject rdap_classify(std::string_view object) { return rdap_classify(describe_object(object)); }

RdapObject rdap_classify(const ObjectDescription& d) {
    RdapObject o;
    o.kind = d.kind;
    o.ip = d.address;
    o.prefix_len = d.prefix_len;
    o.asn = d.asn;
    switch (d.kind) {
    case RdapKind::autnum:
        o.path = "autnum/" + std::to_string(d.asn);
        break;
    case RdapKind::ipv4:
    case RdapKind::ipv6:
        o.path = "ip/" + std::string(d.text);
        break;
    case RdapKind::domain:
        // Only ASCII letters are lowered, and the path is built from the lowered key:
        // "Example.COM" gives "domain/example.com".
        for (char c : d.text) o.key += ascii_lower(c);
        o.path = "domain/" + port::percent_encode_segment(o.key);
        break;
    case RdapKind::entity:
        o.key = d.handle_tag;
        // Unlike a domain, the entity's path keeps its text as written.
        o.path = "entity/" + port::percent_encode_segment(d.text);
        break;
    // Path and key stay empty.
    case RdapKind::none:
        break;
    }
    return o;
}

} // namespace whois
