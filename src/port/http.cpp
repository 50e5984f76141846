// What both HTTP backends share: redirects and reason words.
#include "http.h"
#include "http_backend.h"
#include "url.h"

#include <array>
#include <utility>
#include <vector>

namespace port {

namespace {

// Status code and its reason phrase.
constexpr std::array<std::pair<int, std::string_view>, 27> reasons{{
    {200, "OK"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {408, "Request Timeout"},
    {410, "Gone"},
    {415, "Unsupported Media Type"},
    {418, "I'm a teapot"},
    {422, "Unprocessable Content"},
    {429, "Too Many Requests"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
}};

// Only these five codes are followed as redirects, and only when the response also carries a
// Location.
bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// duration_cast truncates, so a 1500 ms limit reads "timed out after 1 second" and 999 ms reads "0
// seconds".
std::string backend::timed_out_text(std::chrono::milliseconds limit) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return "timed out after " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Linear search of the table; a code not listed gives an empty view.
std::string_view http_reason(int status) {
    for (const auto& [code, text] : reasons)
        if (code == status) return text;
    return {};
}

// On failure it returns nothing and sets error, either from the backend or from the redirect and
// time checks below.
std::optional<HttpResponse> http_fetch(const std::string& url, const HttpSettings& settings,
                                       std::string& error) {
    std::string current = url;
    std::vector<std::string> seen{current};
    // One deadline covers every hop, so redirects cannot stretch the total time.
    auto deadline = std::chrono::steady_clock::now() + settings.total_timeout;
    HttpSettings hop = settings;
    for (int redirects = 0;; ++redirects) {
        // Each hop gets the remaining time, rounded up: with 10 s in all and 7.2 s spent, the next
        // hop gets 2800 ms.
        hop.total_timeout =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (hop.total_timeout.count() <= 0) {
            // The message names the whole limit the caller set, not the time that remained.
            error = backend::timed_out_text(settings.total_timeout);
            return std::nullopt;
        }
        std::optional<HttpResponse> r = backend::http_get_once(current, hop, error);
        if (!r) return r;
        // The caller learns which URL finally answered.
        r->url = current;
        if (!is_redirect(r->status) || r->location.empty()) return r;
        // With a limit of N, N redirects are followed and the next redirect response fails.
        if (redirects == http_max_redirects) {
            error = "too many redirects (more than " + std::to_string(http_max_redirects) + ")";
            return std::nullopt;
        }
        std::string next = resolve_url(current, r->location);
        // Never from https down to http, and never to another scheme.
        if (!is_http_url(next) || (url_scheme(next) == "http" && url_scheme(current) == "https")) {
            error = "redirect to " + next + " refused";
            return std::nullopt;
        }
        current = std::move(next);
        // seen starts with the first URL, so a redirect back to it is caught; the comparison is by
        // exact string.
        for (const auto& s : seen) {
            if (s == current) {
                error = "redirect loop at " + current;
                return std::nullopt;
            }
        }
        seen.push_back(current);
    }
}

} // namespace port
