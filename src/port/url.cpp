// The relative resolution is written here rather than taken from a library:
// WinHTTP has none, and one resolver for both backends keeps their redirects
// alike and lets the same unit rows run on both.
#include "url.h"

#include <optional>

namespace port {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A URL reference split as RFC 3986 appendix B does it; absent parts are
// not the same as empty ones.
struct UrlParts {
    // Lower-cased and owned, and empty when there is no scheme. The other parts are views into the
    // text that was split, so they live only as long as it does.
    std::string scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

// The length of the scheme and its colon at the start, or 0 when none.
std::size_t scheme_length(std::string_view url) {
    // A scheme needs a letter first and a colon before any byte outside letters, digits and "+-.".
    // "a/b:c" gives 0, because '/' comes first, and so does text with no colon.
    if (url.empty() || !is_alpha(url.front())) return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') return i + 1;
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

UrlParts split_url(std::string_view u) {
    UrlParts p;
    std::size_t scheme = scheme_length(u);
    // scheme - 1 leaves the colon out of the stored name.
    for (char c : u.substr(0, scheme == 0 ? 0 : scheme - 1))
        p.scheme += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    u.remove_prefix(scheme);
    // The fragment is cut first, because a '?' after '#' belongs to the fragment. The query is cut
    // next.
    if (std::size_t hash = u.find('#'); hash != std::string_view::npos) {
        p.fragment = u.substr(hash + 1);
        u = u.substr(0, hash);
    }
    if (std::size_t mark = u.find('?'); mark != std::string_view::npos) {
        p.query = u.substr(mark + 1);
        u = u.substr(0, mark);
    }
    // The authority runs to the next '/'. "//h?q" has its query cut already, so it gives authority
    // "h" and an empty path.
    if (u.substr(0, 2) == "//") {
        std::size_t end = u.find('/', 2);
        p.authority = u.substr(2, end == std::string_view::npos ? u.size() - 2 : end - 2);
        u = end == std::string_view::npos ? std::string_view() : u.substr(end);
    }
    p.path = u;
    return p;
}

// RFC 3986 section 5.2.4: "." and ".." segments taken out of a path.
std::string remove_dot_segments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.substr(0, 3) == "../" || in.substr(0, 2) == "./") {
            // Rule A drops a leading "../" or "./" without touching the output.
            in.remove_prefix(in[0] == '.' && in[1] == '.' ? 3 : 2);
        } else if (in.substr(0, 3) == "/./" || in == "/.") {
            in = in.size() == 2 ? std::string_view("/") : in.substr(2);
        } else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // The last output segment goes with its slash. "/a/b/../c" gives "/a", then "/a/b",
            // and "/../c" cuts that back to "/a". The result is "/a/c". With no slash left, the
            // output is emptied.
            std::size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // The search starts at 1, so a segment keeps its leading '/'.
            std::size_t next = in.find('/', 1);
            if (next == std::string_view::npos) next = in.size();
            out += in.substr(0, next);
            in.remove_prefix(next);
        }
    }
    return out;
}

// RFC 3986 section 5.2.3: a relative path joined to the base's directory.
std::string merge_paths(const UrlParts& base, std::string_view path) {
    if (base.authority && base.path.empty()) return "/" + std::string(path);
    std::size_t slash = base.path.rfind('/');
    // Everything up to the base's last slash is kept: base "/a/b" with "c" gives "/a/c".
    std::string merged(slash == std::string_view::npos ? std::string_view() : base.path.substr(0, slash + 1));
    return merged + std::string(path);
}

std::string join_parts(const UrlParts& t, const std::string& path) {
    std::string url = t.scheme.empty() ? std::string() : t.scheme + ":";
    if (t.authority) url += "//" + std::string(*t.authority);
    url += path;
    if (t.query) url += "?" + std::string(*t.query);
    if (t.fragment) url += "#" + std::string(*t.fragment);
    return url;
}

} // namespace

std::string url_scheme(std::string_view url) { return split_url(url).scheme; }

bool is_http_url(std::string_view url) {
    UrlParts p = split_url(url);
    return (p.scheme == "http" || p.scheme == "https") && p.authority.has_value();
}

std::string resolve_url(std::string_view base_text, std::string_view reference) {
    UrlParts r = split_url(reference);
    // An absolute reference keeps all of its own parts; only its dot segments are removed.
    if (!r.scheme.empty()) return join_parts(r, remove_dot_segments(r.path));
    UrlParts base = split_url(base_text);
    // t starts as the reference, so the fragment always comes from the reference and never from
    // the base.
    UrlParts t = r;
    t.scheme = base.scheme;
    std::string path;
    if (r.authority) {
        path = remove_dot_segments(r.path);
    } else {
        t.authority = base.authority;
        if (r.path.empty()) {
            path = base.path;
            // "#f" keeps the base's path and query, while "?q" keeps only the path.
            if (!r.query) t.query = base.query;
        } else {
            path =
                remove_dot_segments(r.path.front() == '/' ? std::string(r.path) : merge_paths(base, r.path));
        }
    }
    return join_parts(t, path);
}

std::string percent_encode_segment(std::string_view text) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        if (is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
            continue;
        }
        auto u = static_cast<unsigned char>(c);
        out += '%';
        // The high nibble comes first. A space (0x20) becomes "%20". The unsigned cast keeps bytes
        // of 0x80 and above from giving a negative index.
        out += hex[u >> 4];
        out += hex[u & 15];
    }
    return out;
}

} // namespace port
