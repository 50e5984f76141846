// URL text as RFC 3986 reads it, shared by both HTTP backends and the RDAP
// lookup: schemes in any case, relative references, path segments.
#pragma once

#include <string>
#include <string_view>

namespace port {

// The scheme of an absolute URL in lower case ("https" for "HTTPS://x"),
// or "" when the text does not begin with one.
std::string url_scheme(std::string_view url);

// True for an absolute http or https URL, whatever the case of its scheme.
bool is_http_url(std::string_view url);

// The target of a reference (a Location header, a link) resolved against
// the URL it came from, as RFC 3986 section 5.2 does it; the scheme comes
// out in lower case.
std::string resolve_url(std::string_view base, std::string_view reference);

// The text as one path segment: every byte but the unreserved ones (letters,
// digits, "-._~") percent-encoded, so that "?", "#" and "/" stay data.
std::string percent_encode_segment(std::string_view text);

} // namespace port
