// Where a lookup asks, and how: the one form every "where to ask" step (the
// tables, IANA, a referral, a thin registry, the user's -h, WHOIS_SERVER)
// hands to the steps that ask. The tables' designators become Targets here,
// at the classifier's boundary, and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "object.h"

namespace whois {

// Which protocol asks, or none: a message takes the place of an answer.
enum class Protocol {
    port43,
    rdap,
    message,
    rdap_registrar, // a domain's registrar, found through its registry's RDAP answer
};

// How a port-43 server is spoken to, or what the object must become first.
enum class Dialect {
    plain,         // the query string of the server's dialect (format_query)
    thin_com_net,  // thin registry: "=" query, the answer names the registrar
    thin_org,      // thin registry: "FULL " query
    thin_cc,       // thin registry: "=" query
    tunnel_6to4,   // the object is a 6to4 address: its IPv4 endpoint is looked up
    tunnel_teredo, // the object is a Teredo address: likewise
};

// Who chose the target, so that a fallback knows what it may replace.
enum class ChosenBy { table, iana, referral, thin_registry, user, whois_server };

// Why a message takes the place of an answer.
enum class Notice {
    none,          // not a message
    web_only,      // the registry has only a web lookup
    text,          // the text given with -h
    no_server,     // the top-level domain has no whois server
    unknown_kind,  // no server is known for this kind of object
    unknown_alloc, // no table holds the AS number or network
};

struct Target {
    Protocol protocol = Protocol::port43;
    // Port 43: the server, as it is connected to. RDAP: the base URL, or
    // empty when the bootstrap files choose.
    std::string host;
    // Port 43: the port text (none is 43). For a thin registry, the port its
    // registrar is asked on: the registry itself is always asked on 43. For
    // a tunnel or a message, the port of the server that may replace it.
    std::optional<std::string> port;
    Dialect dialect = Dialect::plain;
    ChosenBy chosen_by = ChosenBy::table;
    Notice notice = Notice::none;
    // A message: the lines shown, each ended by a line feed. RDAP: the name
    // asked about, in its ASCII form. RDAP registrar: the domain; `host`
    // then holds the line shown before the registrar's record.
    std::string text;
};

// A host designator split: host[:port] or [IPv6][:port].
struct HostPort {
    std::string host;                // lower-cased, without IPv6 brackets
    std::optional<std::string> port; // absent when the designator has none
};

HostPort split_server_port(std::string_view designator);

// The target a designator names (a table's row, -h, IANA's answer, a
// referral): the one place its codes are read. A port given apart from it
// (-p) keeps a host designator whole, neither split nor lower-cased.
Target target_of(std::string_view designator, const std::optional<std::string>& port, ChosenBy by);

// The tables' target for an object.
Target table_target(const ObjectDescription& object, const std::optional<std::string>& port);

// True for the thin registries' dialects.
bool is_thin_registry(Dialect d);
// True for the tunnel dialects.
bool is_tunnel(Dialect d);

// A port-43 server, asked as it is named (neither split nor lower-cased).
Target server_target(std::string host, std::optional<std::string> port, ChosenBy by,
                     Dialect dialect = Dialect::plain);

// A message target that shows the text.
Target message_target(Notice notice, std::string text);

} // namespace whois
