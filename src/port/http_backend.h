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

// The words of the two time limits, alike on both backends where they
// state them: "timed out after 300 seconds", "too slow: fewer than ...".
std::string timed_out_text(std::chrono::milliseconds limit);
std::string too_slow_text(const SpeedRule& rule);

} // namespace port::backend
