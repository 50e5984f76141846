// The readable text of an RDAP answer: one "Label: value" line each.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace whois {

// Names, handle, status, events, name servers, DNSSEC, address and AS
// ranges, entities (with their roles and vCard name, organisation, e-mail,
// phone and fax), then remarks and notices unless hidden.
std::string rdap_render(const nlohmann::json& answer, bool hide_notices);

} // namespace whois
