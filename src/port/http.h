// The HTTP client of the port layer: one GET at a time, certificate checks
// always on. libcurl behind it on POSIX, WinHTTP on Windows.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "sockets.h"

namespace port {

struct HttpSettings {
    std::chrono::milliseconds connect_timeout{30'000};
    std::chrono::milliseconds idle_timeout{60'000};   // longest wait for the next byte
    SpeedRule low_speed;                              // a trickling answer ends
    std::chrono::milliseconds total_timeout{300'000}; // the whole request, redirects included
    std::string accept;                               // value of the Accept header
    // PEM file of certificates trusted in addition to the system's (libcurl
    // backend only; Windows trusts its own store). Never turns checks off.
    std::string ca_file;
};

struct HttpResponse {
    int status = 0;
    std::string reason; // the status line's words, or the standard ones
    std::string body;
    std::string url; // where the answer came from, after redirects
    // Header values the callers need; empty when the header was absent.
    std::string location;
    std::string cache_control;
    std::string expires;
    std::string date;
    std::string retry_after;
};

// Redirects followed by http_fetch before it gives up.
inline constexpr int http_max_redirects = 5;

// Answers bigger than this are refused rather than held in memory: the
// largest real RDAP answers are tens of kilobytes.
inline constexpr std::size_t http_max_body = 4u << 20;

// GET url, following at most http_max_redirects redirects. Any HTTP status
// is an answer; nothing comes back (and error says why) when no answer
// arrived: connection, TLS, time-out, a trickle below the speed rule, too
// many redirects.
std::optional<HttpResponse> http_fetch(const std::string& url, const HttpSettings& settings,
                                       std::string& error);

// The standard reason phrase of a status code, or "" when there is none.
std::string_view http_reason(int status);

} // namespace port
