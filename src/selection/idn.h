// Internationalised domain names: the ASCII form a server is asked with.
#pragma once

#include <string>
#include <string_view>

namespace whois {

struct IdnResult {
    std::string ascii; // the ASCII form; empty when the name cannot be converted
    std::string error; // why it cannot be converted; empty on success
};

// A UTF-8 domain name in its ASCII form, label by label: IDNA2008 with UTS #46
// non-transitional mapping, so "faß.de" gives "xn--fa-hia.de". A name that is
// all ASCII comes back unchanged, letter case included.
IdnResult domain_to_ascii(std::string_view name);

// The object as a lookup by domain name sends it: a domain name in its ASCII
// form, anything that cannot be one (it holds a blank, a tab, an at sign or a
// colon) unchanged. Addresses, AS numbers and handles are ASCII already.
IdnResult object_to_ascii(std::string_view object);

// The object as a lookup by a normalised name sends it: object_to_ascii
// without the trailing dots of the result. The conversion maps every kind of
// full stop (U+3002, U+FF0E, U+FF61) to ".", so "bücher.de。" gives
// "xn--bcher-kva.de", as "bücher.de." does.
IdnResult lookup_name_to_ascii(std::string_view object);

} // namespace whois
