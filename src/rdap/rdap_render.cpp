#include "rdap_render.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "rdap_json.h"
#include "rdap_lines.h"

namespace whois {

namespace {

// Deeper nesting of entities is no real answer; it is not shown.
constexpr int max_depth = 8;

// The member when it is an array, else an absent value, which has no
// elements: wrong types are passed over.
JsonValue array_of(JsonValue j, std::string_view key) {
    JsonValue m = j.member(key);
    return m.is_array() ? m : JsonValue();
}

// A string or integer member as text; "" otherwise.
std::string text_of(JsonValue j, std::string_view key) { return j.member(key).text(); }

// The texts joined by sep, empty ones left out.
std::string joined(const std::vector<std::string>& texts, std::string_view sep) {
    std::string out;
    for (const auto& t : texts) {
        if (t.empty()) continue;
        if (!out.empty()) out += sep;
        out += t;
    }
    return out;
}

// "value (note)", or the one that is not empty.
std::string with_note(std::string value, std::string_view note) {
    if (value.empty() || note.empty()) return value.empty() ? std::string(note) : value;
    value += " (";
    value += note;
    value += ')';
    return value;
}

// "last update of RDAP database" -> "Last Update Of RDAP Database".
std::string event_label(std::string_view action) {
    std::string label;
    bool word_start = true;
    for (std::size_t i = 0; i < action.size(); ++i) {
        char c = action[i];
        if (word_start && action.substr(i, 4) == "rdap" && (i + 4 == action.size() || action[i + 4] == ' ')) {
            label += "RDAP";
            i += 3;
            word_start = false;
            continue;
        }
        label += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        word_start = c == ' ';
    }
    return label;
}

// ---- Fields of any object ---------------------------------------------------

// A member shown as it is, one row per field.
struct Field {
    std::string_view label;
    const char* member;
};

// The ranges and places of networks and AS numbers.
constexpr Field range_fields[] = {
    {"Start Address", "startAddress"},
    {"End Address", "endAddress"},
    {"IP Version", "ipVersion"},
    {"Start Autnum", "startAutnum"},
    {"End Autnum", "endAutnum"},
    {"Type", "type"},
    {"Country", "country"},
    {"Parent Handle", "parentHandle"},
};

// DS and DNSKEY records, their members in zone file order.
struct Record {
    std::string_view label;
    const char* array;
    const char* members[4];
};

constexpr Record dnssec_records[] = {
    {"DS Data", "dsData", {"keyTag", "algorithm", "digestType", "digest"}},
    {"DNSKEY Data", "keyData", {"flags", "protocol", "algorithm", "publicKey"}},
};

// Labels of entities' own fields start with "Entity "; the answer's don't.
std::string labelled(std::string_view prefix, std::string_view label) {
    return std::string(prefix) + std::string(label);
}

// Events labelled by their action; an action from the answer is capped like a value.
void add_events(RdapLines& out, JsonValue j, std::string_view prefix, std::size_t cap) {
    for (const auto& e : array_of(j, "events")) {
        std::string action = text_of(e, "eventAction");
        action.resize(std::min(action.size(), cap));
        out.add(labelled(prefix, event_label(action)), text_of(e, "eventDate"));
    }
}

// The registrar's IANA ID as such; other public IDs with their type.
void add_public_ids(RdapLines& out, JsonValue j) {
    for (const auto& id : array_of(j, "publicIds")) {
        std::string type = text_of(id, "type");
        if (equal_ascii_folded(type, "IANA Registrar ID")) {
            out.add("Registrar IANA ID", text_of(id, "identifier"));
        } else {
            out.add("Public ID", with_note(text_of(id, "identifier"), type));
        }
    }
}

// True when a remark's title says data was withheld ("REDACTED FOR PRIVACY").
bool is_redaction(std::string_view title) {
    for (std::size_t i = 0; i + 8 <= title.size(); ++i)
        if (equal_ascii_folded(title.substr(i, 8), "redacted")) return true;
    return false;
}

// Remarks or notices: the title, then description lines and link targets
// under it. A remark that says data was redacted is labelled so.
void add_texts(RdapLines& out, JsonValue j, const char* key, const std::string& label,
               const std::string& redacted) {
    for (const auto& item : array_of(j, key)) {
        std::string title = text_of(item, "title");
        out.add(is_redaction(title) ? redacted : label, title);
        for (const auto& line : array_of(item, "description")) out.more(line.text());
        for (const auto& link : array_of(item, "links")) out.more(text_of(link, "href"));
    }
}

// Fields withheld by the server (RFC 9537), one line each.
void add_redacted(RdapLines& out, JsonValue j) {
    for (const auto& r : array_of(j, "redacted")) {
        JsonValue name = r.member("name");
        std::string what = text_of(name, "description");
        if (what.empty()) what = text_of(name, "type");
        JsonValue reason = r.member("reason");
        std::string why = text_of(reason, "description");
        if (why.empty()) why = text_of(reason, "type");
        std::string how = joined({text_of(r, "method"), why}, ", ");
        out.add("Redacted", with_note(std::move(what), how));
    }
}

// Status, events, port 43 server, public IDs and remarks, which objects and
// entities share.
void add_common(RdapLines& out, JsonValue j, std::string_view prefix, RenderCaps caps) {
    for (const auto& s : array_of(j, "status")) out.add(labelled(prefix, "Status"), s.text());
    add_events(out, j, prefix, caps.value);
    out.add(labelled(prefix, "Port 43 Server"), text_of(j, "port43"));
    add_public_ids(out, j);
}

// ---- Entities and their vCards ------------------------------------------------

// A jCard parameter's value, its name matched without regard to case (RFC 6350).
JsonValue vcard_param(JsonValue params, std::string_view name) { return params.member_folded(name); }

// True when a jCard property's parameters give it the type.
bool has_type(JsonValue params, std::string_view type) {
    JsonValue t = vcard_param(params, "type");
    if (t.is_string()) return equal_ascii_folded(t.text(), type);
    for (const auto& e : t)
        if (e.is_string() && equal_ascii_folded(e.text(), type)) return true;
    return false;
}

// True when the entity has the role, e.g. "abuse" or "registrar".
bool has_role(JsonValue entity, std::string_view role) {
    for (const auto& r : array_of(entity, "roles"))
        if (r.is_string() && equal_ascii_folded(r.text(), role)) return true;
    return false;
}

// Parts of a structured value, a list within a part flattened.
std::vector<std::string> vcard_parts(JsonValue v) {
    std::vector<std::string> parts;
    for (const auto& part : v) {
        if (!part.is_array())
            parts.push_back(part.text());
        else
            for (const auto& p : part) parts.push_back(p.text());
    }
    return parts;
}

// The text of a jCard property on one line where it is structured: an
// address as its "label" parameter, else its parts; "org" as its parts; a
// "tel:" URI without its scheme.
std::string vcard_value(JsonValue prop) {
    std::string name = prop[0].text();
    if (equal_ascii_folded(name, "adr")) {
        JsonValue label = vcard_param(prop[1], "label");
        std::string label_text = label.is_string() ? label.text() : std::string();
        std::string_view text = label_text;
        std::string one_line;
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t end = std::min(text.find('\n', at), text.size());
            std::string_view line = text.substr(at, end - at);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
            if (!line.empty() && !one_line.empty()) one_line += ", ";
            one_line += line;
            at = end + 1;
        }
        if (!one_line.empty()) return one_line;
    }
    std::string value = prop[3].is_array() ? joined(vcard_parts(prop[3]), ", ") : prop[3].text();
    if (equal_ascii_folded(name, "tel") && value.rfind("tel:", 0) == 0) value.erase(0, 4);
    return value;
}

// One row per vCard field shown: the label after "Entity " or "Abuse ", the
// property and, when the property is shared, the type that picks it.
struct VcardField {
    std::string_view label;
    std::string_view property;
    std::string_view type;
    bool type_wanted;
};

// One row a line, so that a new field is a line of its own.
// clang-format off
constexpr VcardField vcard_fields[] = {
    {"Name", "fn", "", false},
    {"Organization", "org", "", false},
    {"Address", "adr", "", false},
    {"Email", "email", "", false},
    {"Phone", "tel", "fax", false},
    {"Fax", "tel", "fax", true},
};
// clang-format on

// True when the jCard property is the one the row shows.
bool vcard_picks(const VcardField& field, JsonValue prop) {
    JsonValue name = prop[0]; // absent unless prop is an array
    if (!name.is_string() || !equal_ascii_folded(name.text(), field.property) || prop.size() < 4)
        return false;
    return field.type.empty() || has_type(prop[1], field.type) == field.type_wanted;
}

// The fields of a jCard (RFC 7095) in the order of the table; an abuse
// contact's are labelled as such.
void add_vcard(RdapLines& out, JsonValue entity) {
    JsonValue card = entity.member("vcardArray");
    JsonValue props = card[1];
    if (!card.is_array() || !props.is_array()) return;
    std::string_view prefix = has_role(entity, "abuse") ? "Abuse " : "Entity ";
    for (const auto& field : vcard_fields)
        for (const auto& prop : props)
            if (vcard_picks(field, prop)) out.add(labelled(prefix, field.label), vcard_value(prop));
}

// The roles on one line: "registrar, sponsor".
void add_roles(RdapLines& out, JsonValue entity) {
    std::vector<std::string> roles;
    for (const auto& r : array_of(entity, "roles")) roles.push_back(r.text());
    out.add("Entity Roles", joined(roles, ", "));
}

// One entity; the answer's own fields are not prefixed when it is the answer.
void add_entity(RdapLines& out, JsonValue e, std::string_view prefix, RenderCaps caps) {
    out.add("Entity Handle", text_of(e, "handle"));
    add_roles(out, e);
    add_vcard(out, e);
    add_common(out, e, prefix, caps);
    add_texts(out, e, "remarks", labelled(prefix, "Remark"), labelled(prefix, "Redacted"));
}

// Entities in the order given, each followed by those nested in it, which
// are indented one level further.
void add_entities(RdapLines& out, JsonValue holder, int depth, RenderCaps caps) {
    struct Level {
        JsonValue::Iterator at, end;
    };
    std::vector<Level> levels; // the entities still to show at each depth, the deepest last
    JsonValue top = array_of(holder, "entities");
    levels.push_back({top.begin(), top.end()});
    while (!levels.empty() && !out.cut()) {
        Level& here = levels.back();
        if (!(here.at != here.end)) {
            levels.pop_back();
            continue;
        }
        JsonValue e = *here.at;
        ++here.at;
        if (!e.is_object()) continue; // shows nothing, however many there are
        int level = depth + static_cast<int>(levels.size()) - 1;
        out.set_depth(level);
        add_entity(out, e, "Entity ", caps);
        if (level >= max_depth) continue;
        JsonValue nested = array_of(e, "entities");
        levels.push_back({nested.begin(), nested.end()});
    }
    out.set_depth(0);
}

// ---- Networks and name servers ----------------------------------------------

// The IPv4 then IPv6 addresses of a name server.
void add_addresses(RdapLines& out, JsonValue j) {
    JsonValue ips = j.member("ipAddresses");
    for (const char* family : {"v4", "v6"})
        for (const auto& ip : array_of(ips, family)) out.add("IP Address", ip.text());
}

// Name servers, their addresses indented under them.
void add_nameservers(RdapLines& out, JsonValue answer) {
    for (const auto& ns : array_of(answer, "nameservers")) {
        out.add("Name Server", text_of(ns, "ldhName"));
        out.set_depth(1);
        add_addresses(out, ns);
        out.set_depth(0);
    }
}

// Whether the delegation is signed, then its DS and DNSKEY records.
void add_dnssec(RdapLines& out, JsonValue answer) {
    JsonValue dns = answer.member("secureDNS");
    JsonValue signed_ = dns.member("delegationSigned");
    if (signed_.is_boolean()) out.add("DNSSEC", signed_.is_true() ? "signed" : "unsigned");
    for (const auto& record : dnssec_records) {
        for (const auto& item : array_of(dns, record.array)) {
            std::vector<std::string> parts;
            for (const char* m : record.members) parts.push_back(text_of(item, m));
            out.add(record.label, joined(parts, " "));
        }
    }
}

// The prefixes of a network (the cidr0 extension): "192.0.2.0/24".
void add_cidrs(RdapLines& out, JsonValue answer) {
    for (const auto& c : array_of(answer, "cidr0_cidrs")) {
        std::string prefix = text_of(c, "v4prefix");
        if (prefix.empty()) prefix = text_of(c, "v6prefix");
        std::string length = text_of(c, "length");
        if (!prefix.empty() && !length.empty()) prefix += "/" + length;
        out.add("CIDR", prefix);
    }
}

// A domain, name server, network or AS number answer, in the documented order.
void add_object(RdapLines& out, JsonValue answer, const std::string& kind, RenderCaps caps) {
    std::string ldh = text_of(answer, "ldhName");
    out.add(kind == "nameserver" ? "Name Server" : kind == "domain" ? "Domain Name" : "Name", ldh);
    std::string unicode = text_of(answer, "unicodeName");
    if (unicode != ldh) out.add("Unicode Name", unicode);
    out.add("Name", text_of(answer, "name"));
    out.add("Handle", text_of(answer, "handle"));
    add_common(out, answer, "", caps);
    add_nameservers(out, answer);
    add_addresses(out, answer);
    add_dnssec(out, answer);
    for (const auto& f : range_fields) out.add(f.label, text_of(answer, f.member));
    add_cidrs(out, answer);
    add_entities(out, answer, 0, caps);
    add_redacted(out, answer);
    add_texts(out, answer, "remarks", "Remark", "Redacted");
}

} // namespace

void rdap_render(JsonValue answer, bool hide_notices, const TextSink& write, RenderCaps caps) {
    RdapLines out(write, caps);
    std::string kind = text_of(answer, "objectClassName");
    if (kind == "entity") {
        add_entity(out, answer, "", caps);
        add_entities(out, answer, 1, caps);
        add_redacted(out, answer);
    } else {
        add_object(out, answer, kind, caps);
    }
    if (!hide_notices) add_texts(out, answer, "notices", "Notice", "Notice");
    out.finish();
}

std::string rdap_render(JsonValue answer, bool hide_notices, RenderCaps caps) {
    std::string text;
    rdap_render(
        answer, hide_notices, [&text](std::string_view part) { text += part; }, caps);
    return text;
}

} // namespace whois
