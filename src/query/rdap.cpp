#include "rdap.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/cache.h"
#include "base/errors.h"
#include "port/process.h"
#include "port/streams.h"
#include "port/url.h"
#include "rdap_bootstrap.h"
#include "rdap_json.h"
#include "rdap_render.h"
#include "referral_chain.h"
#include "base/text.h"
#include "settings.h"
#include "time_limits.h"
#include "verbose.h"
#include "bounds.h"

namespace whois {

namespace {

using json = nlohmann::json;

constexpr std::string_view default_bootstrap = "https://data.iana.org/rdap/";
constexpr std::string_view rdap_media_type = "application/rdap+json";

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

// ---- Bootstrap files ------------------------------------------------------

// The service a fetched bootstrap file names for the object ("" for none),
// after the file is stored in the cache for as long as its headers allow.
// Nothing when it cannot be had; problem then says why.
std::optional<std::string> fetch_service(const std::string& url, const RdapObject& o,
                                         const std::optional<std::filesystem::path>& path,
                                         std::string& problem) {
    verbose("Fetching the bootstrap file " + url + ".\n");
    std::string error;
    std::int64_t now = cache_now();
    std::optional<port::HttpResponse> r = port::http_fetch(url, http_settings("application/json"), error);
    if (r && r->status != 200) error = status_text(*r);
    if (!r || r->status != 200) {
        problem = "Cannot fetch " + url + ": " + error + ".";
        return std::nullopt;
    }
    std::optional<std::string> service = bootstrap_service(r->body, o);
    if (!service) {
        problem = json::accept(r->body) ? "The bootstrap file " + std::string(bootstrap_file(o.kind)) +
                                              " is not an RDAP bootstrap registry."
                                        : "The bootstrap file " + url + " is not valid JSON.";
        return std::nullopt;
    }
    std::int64_t lifetime = cache_lifetime(*r, now);
    if (path && lifetime > 0) cache_write(*path, r->body, now + lifetime);
    return service;
}

// The service the bootstrap files name for the object ("" for none). The
// file comes from the cache while it is fresh and whole, else from the
// server; when the server cannot give it, a cached copy past its time does.
Result<std::string> bootstrap_lookup(const RdapObject& o) {
    std::string base =
        with_slash(port::get_env("WHOIS_RDAP_BOOTSTRAP").value_or(std::string(default_bootstrap)));
    std::string file(bootstrap_file(o.kind));
    std::string url = base + file;
    std::optional<std::filesystem::path> path = cache_path({"rdap", base, file});
    std::optional<CacheEntry> cached;
    if (path) cached = cache_read(*path);
    if (cached && cached->fresh(cache_now())) {
        if (std::optional<std::string> service = bootstrap_service(cached->body, o)) {
            verbose("Using the cached bootstrap file " + url + ".\n");
            return *service;
        }
        cached.reset(); // damaged: fetched again and replaced
    }
    std::string problem;
    if (std::optional<std::string> service = fetch_service(url, o, path, problem)) return *service;
    if (cached) {
        if (std::optional<std::string> service = bootstrap_service(cached->body, o)) {
            verbose(problem + "\nUsing the cached bootstrap file " + url + ", although it is out of date.\n");
            return *service;
        }
    }
    return Failure{problem};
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
// An answer whose tree would pass its memory budget fails.
Result<json> parse_answer(const std::string& url, const std::string& body) {
    json answer;
    AnswerRead read = read_answer(body, answer);
    if (read == AnswerRead::not_json) {
        std::string quoted = json(body).dump(-1, ' ', false, json::error_handler_t::replace);
        json repaired = json::parse(quoted, nullptr, false);
        if (!repaired.is_discarded() && repaired.is_string() &&
            repaired.get_ref<const std::string&>() != body)
            read = read_answer(repaired.get_ref<const std::string&>(), answer);
    }
    if (read == AnswerRead::too_big)
        return failure_at(url, "the answer holds too many values to show (more than " +
                                   std::to_string(answer_tree_budget >> 20) + " MiB once read)");
    return read == AnswerRead::ok ? answer : json(json::value_t::discarded);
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
    bool seconds = std::all_of(retry_after.begin(), retry_after.end(), is_ascii_digit);
    return "; retry after " + retry_after + (seconds ? " seconds" : "");
}

// An answer whose status is no success: with --json its JSON goes to
// standard output first. The first answer's 404 means no such object
// (status 1); anything else is a failure with status 2.
Failure answer_failed(const std::string& url, const port::HttpResponse& r, std::string_view object,
                      bool first, bool json_output) {
    Result<json> answer = parse_answer(url, r.body);
    if (!answer) return answer.failure();
    if (json_output && !answer->is_discarded()) port::out_write(r.body);
    std::string words = server_words(*answer, r.status);
    if (r.status == 404 && first) return Failure{"No match for " + std::string(object) + words + ".", 1};
    std::string message = status_text(r);
    if (r.status == 429) message += ": rate limited by the server";
    if (r.status == 429 || r.status == 503) message += retry_text(r.retry_after);
    return failure_at(url, message + words);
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

Outcome show_answers(std::string url, std::string_view object, bool is_domain, bool json_output) {
    std::vector<std::string> visited;
    ReferralChain referrals;
    bool hide = initial_hide_state != HideMode::off;
    for (int hop = 0;; ++hop) {
        verbose("Query URL: " + url + "\n\n");
        std::string error;
        std::optional<port::HttpResponse> r = port::http_fetch(url, http_settings(rdap_media_type), error);
        if (!r) return failure_at(url, error);
        if (r->status < 200 || r->status > 299) return answer_failed(url, *r, object, hop == 0, json_output);
        Result<json> read = parse_answer(url, r->body);
        if (!read) return read.failure();
        const json& answer = *read;
        if (answer.is_discarded() || !answer.is_object())
            return failure_at(url, "the answer is not an RDAP JSON object");
        if (json_output) {
            port::out_write(r->body);
        } else {
            rdap_render(answer, hide, [](std::string_view text) { port::out_write(text); });
        }

        visited.push_back(link_url(url));
        visited.push_back(link_url(r->url));
        std::string related = is_domain ? next_answer(answer, visited, r->url) : std::string();
        if (related.empty()) return Answer{};
        if (Result<void> followed = referrals.follow(related, !json_output); !followed)
            return followed.failure();
        if (json_output && !r->body.empty() && r->body.back() != '\n') port::out_write("\n");
        url = std::move(related);
    }
}

// The base URL the bootstrap names for an object already read.
Result<std::optional<std::string>> service_for(const RdapObject& o) {
    if (o.kind == RdapKind::none) return std::nullopt;
    Result<std::string> base = bootstrap_lookup(o);
    if (!base) return base.failure();
    if (base->empty()) return std::nullopt;
    return std::move(*base);
}

// No RDAP service for the object: port 43 is the road.
Failure no_service(std::string_view why) {
    verbose(why);
    return Failure{{}, 0, Gone::no_service};
}

} // namespace

Result<std::optional<std::string>> rdap_service(std::string_view object) {
    return service_for(rdap_classify(object));
}

Outcome rdap_lookup(std::string_view object, const std::optional<std::string>& server, bool json_output,
                    std::string_view unused_options) {
    bool named_base = server && port::is_http_url(*server);
    RdapObject o = rdap_classify(object);
    std::string base;
    if (server && !named_base) return no_service("The server given is not an RDAP URL: using port 43.\n");
    constexpr std::string_view unknown = "No RDAP service is known for this object: using port 43.\n";
    if (o.kind == RdapKind::none) {
        if (named_base) return Failure{"Cannot look up \"" + std::string(object) + "\" over RDAP."};
        return no_service(unknown);
    }
    if (named_base) {
        base = with_slash(port::resolve_url(*server, ""));
    } else {
        Result<std::optional<std::string>> found = service_for(o);
        if (!found) return found.failure();
        if (!*found) return no_service(unknown);
        base = std::move(**found);
    }
    verbose("Using RDAP server " + base + ".\n");
    if (!unused_options.empty())
        port::err_write("Warning: RDAP lookups do not use these options: " + std::string(unused_options) +
                        ".\n");
    return show_answers(base + o.path, object, o.kind == RdapKind::domain, json_output);
}

} // namespace whois
