// What both HTTP backends share: redirects, relative locations, reason words.
#include "http.h"
#include "http_backend.h"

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

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme and authority of an absolute URL ("https://host:port"), or "".
std::string_view origin(std::string_view url) {
    std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    std::size_t path = url.find_first_of("/?#", scheme_end + 3);
    return url.substr(0, path == std::string_view::npos ? url.size() : path);
}

} // namespace

std::string_view http_reason(int status) {
    for (const auto& [code, text] : reasons)
        if (code == status) return text;
    return {};
}

std::string resolve_url(std::string_view base, std::string_view location) {
    if (location.find("://") != std::string_view::npos &&
        location.find("://") < location.find_first_of("/?#"))
        return std::string(location);
    std::string_view root = origin(base);
    if (location.substr(0, 2) == "//")
        return std::string(base.substr(0, base.find("://") + 1)) + std::string(location);
    if (!location.empty() && location.front() == '/') return std::string(root) + std::string(location);
    // Relative to the base's directory: drop its query and last segment.
    std::string_view rest = base.substr(root.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::size_t slash = rest.rfind('/');
    std::string dir(root);
    dir += slash == std::string_view::npos ? std::string_view("/") : rest.substr(0, slash + 1);
    return dir + std::string(location);
}

std::optional<HttpResponse> http_fetch(const std::string& url, const HttpSettings& settings,
                                       std::string& error) {
    std::string current = url;
    std::vector<std::string> seen{current};
    for (int redirects = 0;; ++redirects) {
        std::optional<HttpResponse> r = backend::http_get_once(current, settings, error);
        if (!r) return r;
        r->url = current;
        if (!is_redirect(r->status) || r->location.empty()) return r;
        if (redirects == http_max_redirects) {
            error = "too many redirects (more than " + std::to_string(http_max_redirects) + ")";
            return std::nullopt;
        }
        std::string next = resolve_url(current, r->location);
        bool secure = current.rfind("https://", 0) == 0;
        if (next.rfind("https://", 0) != 0 && (secure || next.rfind("http://", 0) != 0)) {
            error = "redirect to " + next + " refused";
            return std::nullopt;
        }
        current = std::move(next);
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
