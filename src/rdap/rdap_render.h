// The readable text of an RDAP answer: "Label: value" lines, written out as
// they are made so that the whole text is never held at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "rdap_json.h"

namespace whois {

// Sizes no real answer comes near; past them the text is cut, and a line of
// its own says so. A value is one field (all its lines); the text is what
// one answer renders to.
struct RenderCaps {
    std::size_t value = std::size_t{16} << 10;
    std::size_t text = std::size_t{1} << 20;
};

// Takes the rendered text piece by piece, in order.
using TextSink = std::function<void(std::string_view)>;

// Names, handle, status, events, port 43 server, public IDs, name servers
// with their addresses, DNSSEC with DS and DNSKEY data, address and AS
// ranges, CIDR prefixes, entities (nested ones indented under theirs: roles,
// vCard name, organisation, address, e-mail, phone and fax, IDs, status,
// events, remarks), redacted fields, remarks, then notices unless hidden.
// A multi-line value has one label; its other lines are indented under it.
void rdap_render(JsonValue answer, bool hide_notices, const TextSink& write, RenderCaps caps = {});

// The same text as one string.
std::string rdap_render(JsonValue answer, bool hide_notices, RenderCaps caps = {});

} // namespace whois
