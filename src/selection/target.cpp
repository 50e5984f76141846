#include "target.h"

#include <string>

#include "base/text.h"
#include "classifier.h"
#include "designator.h"
#include "port/process.h"
#include "servers.h"

namespace whois {

namespace {

// The codes that end the lookup with a message: the fixed line, if any,
// then the text the designator carries, for the codes that carry one.
struct CodeMessage {
    DesigCode code;
    Notice notice;
    std::string_view text;
};

constexpr CodeMessage code_messages[] = {
    {DesigCode::web_only, Notice::web_only,
     "This TLD has no whois server, but you can access the whois database at"},
    {DesigCode::message, Notice::text, ""},
    {DesigCode::no_server, Notice::no_server, "This TLD has no whois server."},
    {DesigCode::unknown_kind, Notice::unknown_kind, "No whois server is known for this kind of object."},
    {DesigCode::unknown_alloc, Notice::unknown_alloc,
     "Unknown AS number or IP network. Please upgrade this program."},
};

// The codes that lead to a dialect of their own: a thin registry (whose
// host is built in) or a tunnel address.
struct CodeDialect {
    DesigCode code;
    Dialect dialect;
    std::string_view host;
};

constexpr CodeDialect code_dialects[] = {
    {DesigCode::thin_com_net, Dialect::thin_com_net, servers::thin_com_net},
    {DesigCode::thin_org, Dialect::thin_org, servers::thin_org},
    {DesigCode::thin_cc, Dialect::thin_cc, servers::thin_cc},
    {DesigCode::six_to_four, Dialect::tunnel_6to4, ""},
    {DesigCode::teredo, Dialect::tunnel_teredo, ""},
};

// A designator that carries a code; nothing for a code that means nothing.
std::optional<Target> code_target(std::string_view d, const std::optional<std::string>& port, ChosenBy by) {
    DesigCode code = designator_code(d);
    for (const CodeMessage& m : code_messages) {
        if (m.code != code) continue;
        std::string text;
        if (!m.text.empty()) text = std::string(m.text) + "\n";
        if (designator_carries_text(code)) text += std::string(d.substr(1)) + "\n";
        Target t = message_target(m.notice, std::move(text));
        t.chosen_by = by;
        t.port = port; // for the server IANA may name in its place
        return t;
    }
    for (const CodeDialect& c : code_dialects) {
        if (c.code == code) return server_target(std::string(c.host), port, by, c.dialect);
    }
    return std::nullopt;
}

} // namespace

HostPort split_server_port(std::string_view d) {
    HostPort r;
    std::string_view host = d;
    std::size_t close = d.find(']');
    if (!d.empty() && d.front() == '[' && close != std::string_view::npos) {
        host = d.substr(1, close - 1);
        std::size_t colon = d.find(':', close);
        if (colon != std::string_view::npos && colon + 1 < d.size())
            r.port = std::string(d.substr(colon + 1));
    } else {
        std::size_t first = d.find(':');
        if (first != std::string_view::npos && d.find(':', first + 1) == std::string_view::npos) {
            host = d.substr(0, first);
            if (first + 1 < d.size()) r.port = std::string(d.substr(first + 1));
        }
        // two or more colons: a bare IPv6 literal, taken whole
    }
    r.host.assign(host);
    for (char& c : r.host) c = ascii_lower(c);
    return r;
}

Target target_of(std::string_view d, const std::optional<std::string>& port, ChosenBy by) {
    if (d.empty()) {
        // No particular server: WHOIS_SERVER's, used whole, else ARIN's.
        std::optional<std::string> env = port::get_env("WHOIS_SERVER");
        ChosenBy chooser = env ? ChosenBy::whois_server : by;
        return server_target(env.value_or(std::string(servers::arin)), port, chooser);
    }
    if (!is_host_designator(d)) {
        if (std::optional<Target> t = code_target(d, port, by)) return *t;
    } else if (!port) {
        HostPort hp = split_server_port(d);
        return server_target(std::move(hp.host), std::move(hp.port), by);
    }
    // Named with a port of its own, or an unassigned code: used whole, as a name.
    return server_target(std::string(d), port, by);
}

Target table_target(const ObjectDescription& object, const std::optional<std::string>& port) {
    return target_of(choose_server(object), port, ChosenBy::table);
}

bool is_thin_registry(Dialect d) {
    return d == Dialect::thin_com_net || d == Dialect::thin_org || d == Dialect::thin_cc;
}

bool is_tunnel(Dialect d) { return d == Dialect::tunnel_6to4 || d == Dialect::tunnel_teredo; }

Target server_target(std::string host, std::optional<std::string> port, ChosenBy by, Dialect dialect) {
    return Target{Protocol::port43, std::move(host), std::move(port), dialect, by, Notice::none, {}};
}

Target message_target(Notice notice, std::string text) {
    return Target{Protocol::message, {},     std::nullopt,   Dialect::plain,
                  ChosenBy::table,   notice, std::move(text)};
}

} // namespace whois
