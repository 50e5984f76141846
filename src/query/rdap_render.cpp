#include "rdap_render.h"

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "rdap_bootstrap.h"

namespace whois {

namespace {

using json = nlohmann::json;

const json* member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

const json& array_of(const json& j, const char* key) {
    static const json empty = json::array();
    const json* m = member(j, key);
    return m != nullptr && m->is_array() ? *m : empty;
}

// A string or number member as text; "" otherwise.
std::string text_of(const json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_number_unsigned()) return std::to_string(j.get<std::uint64_t>());
    if (j.is_number_integer()) return std::to_string(j.get<std::int64_t>());
    return {};
}

std::string text_of(const json& j, const char* key) {
    const json* m = member(j, key);
    return m == nullptr ? std::string() : text_of(*m);
}

class Lines {
public:
    // One line per line of the value; control bytes become blanks so that
    // a value never starts a line of its own making.
    void add(std::string_view label, std::string_view value) {
        std::size_t start = 0;
        do {
            std::size_t end = value.find('\n', start);
            std::string_view part = value.substr(start, end == std::string_view::npos ? end : end - start);
            while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.remove_suffix(1);
            if (!part.empty()) {
                append_clean(label); // event labels come from the answer too
                out_ += ": ";
                append_clean(part);
                out_ += '\n';
            }
            start = end == std::string_view::npos ? end : end + 1;
        } while (start != std::string_view::npos);
    }
    void add_member(std::string_view label, const json& j, const char* key) { add(label, text_of(j, key)); }
    std::string take() { return std::move(out_); }

private:
    void append_clean(std::string_view text) {
        for (char c : text) out_ += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    }

    std::string out_;
};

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

// True when a vCard property's parameters give it the type (RFC 6350:
// parameter values are compared without regard to case).
bool has_type(const json& params, std::string_view type) {
    const json* t = member(params, "type");
    if (t == nullptr) return false;
    if (t->is_string()) return equal_ascii_folded(t->get_ref<const std::string&>(), type);
    if (t->is_array())
        for (const auto& e : *t)
            if (e.is_string() && equal_ascii_folded(e.get_ref<const std::string&>(), type)) return true;
    return false;
}

// The text of a jCard property: a structured value (such as "org") as its
// non-empty parts joined by ", ", a "tel:" URI without its scheme.
std::string vcard_value(const json& prop) {
    const json& v = prop[3];
    std::string value;
    if (v.is_array()) {
        for (const auto& part : v) {
            std::string t = text_of(part);
            if (t.empty()) continue;
            if (!value.empty()) value += ", ";
            value += t;
        }
    } else {
        value = text_of(v);
    }
    if (equal_ascii_folded(prop[0].get_ref<const std::string&>(), "tel") && value.rfind("tel:", 0) == 0)
        value.erase(0, 4);
    return value;
}

// One row per vCard field shown: the label, the property and, when the
// property is shared, the type that picks it ("" for any other type).
struct VcardField {
    std::string_view label;
    std::string_view property;
    std::string_view type;
    bool type_wanted;
};

constexpr VcardField vcard_fields[] = {
    {"Entity Name", "fn", "", false},     {"Entity Organization", "org", "", false},
    {"Entity Email", "email", "", false}, {"Entity Phone", "tel", "fax", false},
    {"Entity Fax", "tel", "fax", true},
};

bool vcard_picks(const VcardField& field, const json& prop) {
    if (!prop.is_array() || prop.size() < 4 || !prop[0].is_string()) return false;
    if (!equal_ascii_folded(prop[0].get_ref<const std::string&>(), field.property)) return false;
    return field.type.empty() || has_type(prop[1], field.type) == field.type_wanted;
}

// The fields of a jCard (RFC 7095), in the order of the table.
void add_vcard(Lines& out, const json& entity) {
    const json* card = member(entity, "vcardArray");
    if (card == nullptr || !card->is_array() || card->size() < 2 || !(*card)[1].is_array()) return;
    for (const auto& field : vcard_fields)
        for (const auto& prop : (*card)[1])
            if (vcard_picks(field, prop)) out.add(field.label, vcard_value(prop));
}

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

void add_fields(Lines& out, const json& j, std::span<const Field> fields) {
    for (const auto& f : fields) out.add_member(f.label, j, f.member);
}

void add_roles(Lines& out, const json& entity) {
    std::string roles;
    for (const auto& r : array_of(entity, "roles")) {
        if (!r.is_string()) continue;
        if (!roles.empty()) roles += ", ";
        roles += r.get<std::string>();
    }
    out.add("Entity Roles", roles);
}

// Entities in the order given, each followed by those nested in it.
void add_entities(Lines& out, const json& holder) {
    std::vector<std::pair<const json*, int>> todo; // entity and depth, next one last
    const json& top = array_of(holder, "entities");
    for (auto it = top.rbegin(); it != top.rend(); ++it) todo.emplace_back(&*it, 0);
    while (!todo.empty()) {
        auto [e, depth] = todo.back();
        todo.pop_back();
        out.add_member("Entity Handle", *e, "handle");
        add_roles(out, *e);
        add_vcard(out, *e);
        if (depth >= 8) continue; // deeper nesting is no real answer
        const json& nested = array_of(*e, "entities");
        for (auto it = nested.rbegin(); it != nested.rend(); ++it) todo.emplace_back(&*it, depth + 1);
    }
}

// Remarks or notices: title, description lines, then link targets.
void add_texts(Lines& out, const json& answer, const char* key, std::string_view label) {
    for (const auto& item : array_of(answer, key)) {
        out.add_member(label, item, "title");
        for (const auto& line : array_of(item, "description")) out.add(label, text_of(line));
        for (const auto& link : array_of(item, "links")) out.add_member(label, link, "href");
    }
}

} // namespace

std::string rdap_render(const json& answer, bool hide_notices) {
    Lines out;
    std::string kind = text_of(answer, "objectClassName");
    if (kind == "entity") {
        out.add_member("Entity Handle", answer, "handle");
        add_roles(out, answer);
        add_vcard(out, answer);
    } else {
        std::string ldh = text_of(answer, "ldhName");
        out.add(kind == "nameserver" ? "Name Server" : kind == "domain" ? "Domain Name" : "Name", ldh);
        std::string unicode = text_of(answer, "unicodeName");
        if (unicode != ldh) out.add("Unicode Name", unicode);
        out.add_member("Name", answer, "name");
        out.add_member("Handle", answer, "handle");
    }
    for (const auto& s : array_of(answer, "status")) out.add("Status", text_of(s));
    for (const auto& e : array_of(answer, "events"))
        out.add(event_label(text_of(e, "eventAction")), text_of(e, "eventDate"));
    for (const auto& ns : array_of(answer, "nameservers")) out.add_member("Name Server", ns, "ldhName");
    if (const json* dns = member(answer, "secureDNS")) {
        const json* signed_ = member(*dns, "delegationSigned");
        if (signed_ != nullptr && signed_->is_boolean())
            out.add("DNSSEC", signed_->get<bool>() ? "signed" : "unsigned");
    }
    add_fields(out, answer, range_fields);
    add_entities(out, answer);
    if (!hide_notices) {
        add_texts(out, answer, "remarks", "Remark");
        add_texts(out, answer, "notices", "Notice");
    }
    return out.take();
}

} // namespace whois
