#include "rdap.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "base/errors.h"
#include "port/port.h"
#include "port/url.h"
#include "rdap_bootstrap.h"
#include "rdap_render.h"
#include "referral_chain.h"
#include "base/text.h"
#include "settings.h"
#include "time_limits.h"

namespace whois {

namespace {

using json = nlohmann::json;

constexpr std::string_view default_bootstrap = "https://data.iana.org/rdap/";
constexpr std::string_view rdap_media_type = "application/rdap+json";
constexpr std::int64_t max_cache_seconds = std::int64_t{24} * 60 * 60;
constexpr std::string_view cache_magic = "whois-rdap-cache ";

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void verbose(std::string_view text) {
    if (verb != 0) port::out_write(text);
}

std::string with_slash(std::string url) {
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

port::HttpSettings http_settings(std::string_view accept) {
    port::HttpSettings s;
    s.connect_timeout = limits::connect_timeout;
    s.idle_timeout = limits::idle_timeout;
    s.low_speed = low_speed_rule();
    s.total_timeout = rdap_request_limit();
    s.accept = accept;
    if (std::optional<std::string> ca = port::get_env("WHOIS_RDAP_CA_FILE")) s.ca_file = *ca;
    return s;
}

std::string status_text(const port::HttpResponse& r) {
    std::string t = "HTTP " + std::to_string(r.status);
    if (!r.reason.empty()) t += " " + r.reason;
    return t;
}

// ---- Bootstrap cache ------------------------------------------------------

std::filesystem::path utf8_path(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// The cache file of one bootstrap file; each base URL has a folder of its own.
std::optional<std::filesystem::path> cache_file(std::string_view base, std::string_view file) {
    std::optional<std::string> dir = port::user_cache_dir();
    if (!dir) return std::nullopt;
    std::string folder;
    for (char c : base) {
        bool plain =
            isasciidigit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z') || c == '.' || c == '-';
        folder += plain ? c : '_';
    }
    return utf8_path(*dir) / "whois" / "rdap" / folder / std::string(file);
}

std::optional<std::string> read_cache(const std::filesystem::path& path, std::int64_t now) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head;
    if (!std::getline(in, head) || head.rfind(cache_magic, 0) != 0) return std::nullopt;
    std::int64_t expires = 0;
    for (char c : head.substr(cache_magic.size())) {
        if (!isasciidigit(c) || expires > (INT64_MAX - 9) / 10) return std::nullopt;
        expires = expires * 10 + (c - '0');
    }
    if (expires <= now) return std::nullopt;
    std::ostringstream body;
    body << in.rdbuf();
    return body.str();
}

// Best effort: a cache that cannot be written only costs a fetch next time.
void write_cache(const std::filesystem::path& path, std::string_view body, std::int64_t expires) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return;
    std::filesystem::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << cache_magic << expires << '\n' << body;
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(part, ec);
            return;
        }
    }
    std::filesystem::rename(part, path, ec);
    if (ec) std::filesystem::remove(part, ec);
}

// A bootstrap file, from the cache while it is fresh, else from the server.
std::string bootstrap_text(std::string_view file) {
    std::string base =
        with_slash(port::get_env("WHOIS_RDAP_BOOTSTRAP").value_or(std::string(default_bootstrap)));
    std::string url = base + std::string(file);
    std::int64_t now = now_seconds();
    std::optional<std::filesystem::path> path = cache_file(base, file);
    if (path) {
        if (std::optional<std::string> cached = read_cache(*path, now)) {
            verbose("Using the cached bootstrap file " + url + ".\n");
            return *cached;
        }
    }
    verbose("Fetching the bootstrap file " + url + ".\n");
    std::string error;
    std::optional<port::HttpResponse> r = port::http_fetch(url, http_settings("application/json"), error);
    if (!r) err_quit_at("Cannot fetch " + url, error);
    if (r->status != 200) err_quit_at("Cannot fetch " + url, status_text(*r));
    if (!json::accept(r->body)) err_quit("The bootstrap file " + url + " is not valid JSON.");
    std::int64_t lifetime = cache_lifetime(*r, now);
    if (path && lifetime > 0) write_cache(*path, r->body, now + lifetime);
    return std::move(r->body);
}

// ---- Answers ---------------------------------------------------------------

std::string link_text(const json& link, const char* key) {
    auto it = link.find(key);
    return it != link.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A link's target as a comparable URL: scheme in lower case, no fragment.
std::string link_url(std::string_view href) { return port::resolve_url(href, ""); }

// The answer's own address and the registrar's record it links to.
void read_links(const json& answer, std::vector<std::string>& self, std::string& related) {
    auto links = answer.find("links");
    if (links == answer.end() || !links->is_array()) return;
    for (const auto& link : *links) {
        if (!link.is_object()) continue;
        std::string rel = link_text(link, "rel");
        std::string href = link_text(link, "href");
        if (!port::is_http_url(href)) continue;
        if (rel == "self") {
            self.push_back(link_url(href));
        } else if (rel == "related" && related.empty() &&
                   equal_ascii_folded(link_text(link, "type"), rdap_media_type)) {
            related = link_url(href);
        }
    }
}

// The answer as JSON, discarded when it is none. Bytes that are not UTF-8
// read as U+FFFD: nlohmann's reader refuses them, but its writer can
// replace them, so the body goes once through the writer as one string.
json parse_answer(const std::string& body) {
    json answer = json::parse(body, nullptr, false);
    if (!answer.is_discarded()) return answer;
    std::string quoted = json(body).dump(-1, ' ', false, json::error_handler_t::replace);
    json repaired = json::parse(quoted, nullptr, false);
    if (repaired.is_discarded() || !repaired.is_string() || repaired.get_ref<const std::string&>() == body)
        return answer;
    return json::parse(repaired.get_ref<const std::string&>(), nullptr, false);
}

// The server's own words in an error answer (RFC 9083 section 6): " The
// server says: TITLE: DESCRIPTION (error code N)", or "" when it has none.
// The code is shown only where it differs from the HTTP status.
std::string server_words(const json& answer, int status) {
    if (!answer.is_object()) return {};
    std::string words = link_text(answer, "title");
    std::string description; // its lines, one after the other
    if (auto d = answer.find("description"); d != answer.end() && d->is_array()) {
        for (const auto& line : *d) {
            if (!line.is_string() || line.get_ref<const std::string&>().empty()) continue;
            description += (description.empty() ? "" : " ") + line.get<std::string>();
        }
    }
    if (!words.empty() && !description.empty()) words += ": ";
    words += description;
    std::string code;
    if (auto c = answer.find("errorCode"); c != answer.end()) {
        code =
            c->is_number_integer() ? std::to_string(c->get<std::int64_t>()) : link_text(answer, "errorCode");
        if (code == std::to_string(status)) code.clear();
    }
    while (!words.empty() && (words.back() == '.' || words.back() == ' ')) words.pop_back();
    if (!code.empty()) words += words.empty() ? "error code " + code : " (error code " + code + ")";
    return words.empty() ? words : ". The server says: " + words;
}

// "; retry after ..." for a Retry-After header: its seconds or its date.
std::string retry_text(const std::string& retry_after) {
    if (retry_after.empty()) return {};
    bool seconds = std::all_of(retry_after.begin(), retry_after.end(), isasciidigit);
    return "; retry after " + retry_after + (seconds ? " seconds" : "");
}

// An answer whose status is no success: with --json its JSON goes to
// standard output first. The first answer's 404 means no such object
// (status 1); anything else ends the run with status 2.
int answer_failed(const std::string& url, const port::HttpResponse& r, std::string_view object, bool first,
                  bool json_output) {
    json answer = parse_answer(r.body);
    if (json_output && !answer.is_discarded()) port::out_write(r.body);
    std::string words = server_words(answer, r.status);
    if (r.status == 404 && first) {
        port::err_write("No match for " + std::string(object) + words + ".\n");
        return 1;
    }
    std::string message = status_text(r);
    if (r.status == 429) message += ": rate limited by the server";
    if (r.status == 429 || r.status == 503) message += retry_text(r.retry_after);
    err_quit_at(url, message + words);
}

// The registrar's answer to ask next, or "" when there is none to follow.
// An answer that came over https never leads on over plain http.
std::string next_answer(const json& answer, std::vector<std::string>& visited, const std::string& came_from) {
    std::string related;
    read_links(answer, visited, related);
    if (related.empty() || std::find(visited.begin(), visited.end(), related) != visited.end()) return {};
    if (port::url_scheme(came_from) == "https" && port::url_scheme(related) != "https") {
        port::err_write("Not following the referral to " + related + ": it is not https.\n");
        return {};
    }
    return related;
}

int show_answers(std::string url, std::string_view object, bool is_domain, bool json_output) {
    std::vector<std::string> visited;
    referral_chain referrals;
    bool hide = hide_discl != HIDE_OFF;
    for (int hop = 0;; ++hop) {
        verbose("Query URL: " + url + "\n\n");
        std::string error;
        std::optional<port::HttpResponse> r = port::http_fetch(url, http_settings(rdap_media_type), error);
        if (!r) err_quit_at(url, error);
        if (r->status < 200 || r->status > 299) return answer_failed(url, *r, object, hop == 0, json_output);
        json answer = parse_answer(r->body);
        if (answer.is_discarded() || !answer.is_object())
            err_quit_at(url, "the answer is not an RDAP JSON object");
        port::out_write(json_output ? r->body : rdap_render(answer, hide));

        visited.push_back(link_url(url));
        visited.push_back(link_url(r->url));
        std::string related = is_domain ? next_answer(answer, visited, r->url) : std::string();
        if (related.empty()) return 0;
        referrals.follow(related, !json_output);
        if (json_output && !r->body.empty() && r->body.back() != '\n') port::out_write("\n");
        url = std::move(related);
    }
}

} // namespace

std::optional<std::int64_t> parse_http_date(std::string_view text) {
    // IMF-fixdate, the form servers send: "Sun, 06 Nov 1994 08:49:37 GMT".
    std::size_t comma = text.find(", ");
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view d = text.substr(comma + 2);
    if (d.size() != 24 || d.substr(20) != " GMT") return std::nullopt;
    auto number = [&](std::size_t at, std::size_t len) -> int {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (!isasciidigit(d[i])) return -1;
            v = v * 10 + (d[i] - '0');
        }
        return v;
    };
    constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::size_t m = months.find(d.substr(3, 3));
    int day = number(0, 2), year = number(7, 4);
    std::int64_t hh = number(12, 2), mm = number(15, 2), ss = number(18, 2);
    if (m == std::string_view::npos || m % 3 != 0 || day < 1 || day > 31 || year < 1970 || hh < 0 ||
        hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 60 || d[2] != ' ' || d[6] != ' ' || d[11] != ' ' ||
        d[14] != ':' || d[17] != ':')
        return std::nullopt;
    using namespace std::chrono;
    auto date = year_month_day{std::chrono::year{year}, month{static_cast<unsigned>(m / 3 + 1)},
                               std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    return static_cast<std::int64_t>(sys_days{date}.time_since_epoch().count()) * 86400 + hh * 3600 +
           mm * 60 + ss;
}

std::int64_t cache_lifetime(const port::HttpResponse& r, std::int64_t now) {
    std::string cc;
    for (char c : r.cache_control) cc += ascii_lower(c);
    if (cc.find("no-store") != std::string::npos || cc.find("no-cache") != std::string::npos) return 0;
    std::int64_t lifetime = 0;
    if (std::size_t at = cc.find("max-age="); at != std::string::npos) {
        for (std::size_t i = at + 8; i < cc.size() && isasciidigit(cc[i]) && lifetime <= max_cache_seconds;
             ++i)
            lifetime = lifetime * 10 + (cc[i] - '0');
    } else if (std::optional<std::int64_t> expires = parse_http_date(r.expires)) {
        // Measured against the server's clock when it sends one.
        lifetime = *expires - parse_http_date(r.date).value_or(now);
    }
    return std::clamp<std::int64_t>(lifetime, 0, max_cache_seconds);
}

rdap_outcome rdap_lookup(std::string_view object, const std::optional<std::string>& server, bool json_output,
                         std::string_view unused_options) {
    bool named_base = server && port::is_http_url(*server);
    rdap_object o = rdap_classify(object);
    std::string base;
    if (server && !named_base) {
        verbose("The server given is not an RDAP URL: using port 43.\n");
        return rdap_outcome::port43();
    }
    if (o.kind == rdap_kind::none) {
        if (named_base) err_quit("Cannot look up \"" + std::string(object) + "\" over RDAP.");
        verbose("No RDAP service is known for this object: using port 43.\n");
        return rdap_outcome::port43();
    }
    if (named_base) {
        base = with_slash(port::resolve_url(*server, ""));
    } else {
        std::string file(bootstrap_file(o.kind));
        std::optional<std::string> found = bootstrap_service(bootstrap_text(file), o);
        if (!found) err_quit("The bootstrap file " + file + " is not an RDAP bootstrap registry.");
        if (found->empty()) {
            verbose("No RDAP service is known for this object: using port 43.\n");
            return rdap_outcome::port43();
        }
        base = std::move(*found);
    }
    verbose("Using RDAP server " + base + ".\n");
    if (!unused_options.empty())
        port::err_write("Warning: RDAP lookups do not use these options: " + std::string(unused_options) +
                        "\n");
    return rdap_outcome::ended(show_answers(base + o.path, object, o.kind == rdap_kind::domain, json_output));
}

} // namespace whois
