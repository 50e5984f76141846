// Referrals: the two forms of answer line that name a further server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace whois {

// Finds a referral in one response line, exactly as read, or nothing. A
// referral is a server designator, host[:port] or [IPv6][:port]; a line
// whose host part is empty or holds control bytes or blanks names none.
std::optional<std::string> find_referral(std::string_view line);

// True when the text can stand as a designator that names a server.
bool names_a_host(std::string_view designator);

} // namespace whois
