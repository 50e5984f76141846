// What RDAP requests share: how they are made, and how an answer and its
// links are read. Used by the lookups of rdap.cpp and rdap_registrar.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "port/http.h"
#include "rdap_json.h"

namespace whois {

inline constexpr std::string_view rdap_media_type = "application/rdap+json";

// The time limits and the Accept header of a request.
port::HttpSettings rdap_http_settings(std::string_view accept);

// "HTTP 404 Not Found".
std::string http_status_text(const port::HttpResponse& r);

// A string member of a JSON object, "" when it is none.
std::string link_text(JsonValue link, const char* key);

// A link's target as a comparable URL: scheme in lower case, no fragment.
std::string link_url(std::string_view href);

// The answer's own addresses (its "self" links) and the first RDAP link
// it gives as "related" (the registrar's record), "" when none.
void read_links(JsonValue answer, std::vector<std::string>& self, std::string& related);

// The answer read into doc (which looks at body), absent when it is no
// JSON; fails when it holds too many values to show.
Result<JsonValue> parse_answer(const std::string& url, const std::string& body, JsonDocument& doc);

} // namespace whois
