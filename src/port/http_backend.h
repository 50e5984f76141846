// What each HTTP backend (http_curl.cpp, http_winhttp.cpp) provides to the
// code both share in http.cpp, which follows redirects around it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "http.h"

namespace port::backend {

// One GET, redirects not followed. Any HTTP status is an answer; nothing
// comes back (and error says why) when no answer arrived.
std::optional<HttpResponse> http_get_once(const std::string& url, const HttpSettings& settings,
                                          std::string& error);

// The words of the overall limit, alike on both backends where they state
// it: "timed out after 300 seconds" (the speed rule's are too_slow_text).
std::string timed_out_text(std::chrono::milliseconds limit);

} // namespace port::backend
