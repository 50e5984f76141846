#include "rdap.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/cache.h"
#include "base/errors.h"
#include "port/port.h"
#include "rdap_bootstrap.h"
#include "rdap_json.h"
#include "rdap_render.h"
#include "base/text.h"
#include "settings.h"

namespace whois {

namespace {

using json = nlohmann::json;

constexpr std::string_view default_bootstrap = "https://data.iana.org/rdap/";
constexpr std::string_view rdap_media_type = "application/rdap+json";

void verbose(std::string_view text) {
    if (verb != 0) port::out_write(text);
}

bool is_url(std::string_view s) { return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0; }

std::string with_slash(std::string url) {
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

port::HttpSettings http_settings(std::string_view accept) {
    port::HttpSettings s;
    s.connect_timeout = limits::connect_timeout;
    s.idle_timeout = limits::idle_timeout;
    s.accept = accept;
    if (std::optional<std::string> ca = port::get_env("WHOIS_RDAP_CA_FILE")) s.ca_file = *ca;
    return s;
}

// Ends the run with "WHERE: WHAT."
[[noreturn]] void fail(std::string_view where, std::string_view what) {
    std::string message(where);
    message += ": ";
    message += what;
    message += '.';
    err_quit(message);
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
std::optional<std::string> fetch_service(const std::string& url, const rdap_object& o,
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
std::string bootstrap_lookup(const rdap_object& o) {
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
    err_quit(problem);
}

// ---- Answers ---------------------------------------------------------------

std::string link_text(const json& link, const char* key) {
    auto it = link.find(key);
    return it != link.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The answer's own address and the registrar's record it links to.
void read_links(const json& answer, std::vector<std::string>& self, std::string& related) {
    auto links = answer.find("links");
    if (links == answer.end() || !links->is_array()) return;
    for (const auto& link : *links) {
        if (!link.is_object()) continue;
        std::string rel = link_text(link, "rel");
        std::string href = link_text(link, "href");
        if (href.empty()) continue;
        if (rel == "self") {
            self.push_back(href);
        } else if (rel == "related" && related.empty() && is_url(href) &&
                   equal_ascii_folded(link_text(link, "type"), rdap_media_type)) {
            related = href;
        }
    }
}

[[noreturn]] void answer_failed(const std::string& url, const port::HttpResponse& r) {
    std::string message = status_text(r);
    if (r.status == 429) {
        message += ": rate limited by the server";
        if (!r.retry_after.empty()) {
            bool seconds = std::all_of(r.retry_after.begin(), r.retry_after.end(), isasciidigit);
            message +=
                seconds ? "; retry after " + r.retry_after + " seconds" : "; retry after " + r.retry_after;
        }
    }
    fail(url, message);
}

int show_answers(std::string url, std::string_view object, bool is_domain, bool json_output) {
    std::vector<std::string> visited;
    bool hide = hide_discl != HIDE_OFF;
    for (int hop = 0;; ++hop) {
        verbose("Query URL: " + url + "\n\n");
        std::string error;
        std::optional<port::HttpResponse> r = port::http_fetch(url, http_settings(rdap_media_type), error);
        if (!r) fail(url, error);
        if (r->status == 404 && hop == 0) {
            port::err_write("No match for " + std::string(object) + ".\n");
            return 1;
        }
        if (r->status < 200 || r->status > 299) answer_failed(url, *r);
        json answer;
        answer_read read = read_answer(r->body, answer);
        if (read == answer_read::too_big)
            fail(url, "the answer holds too many values to show (more than " +
                          std::to_string(answer_tree_budget >> 20) + " MiB once read)");
        if (read != answer_read::ok || !answer.is_object())
            fail(url, "the answer is not an RDAP JSON object");

        if (json_output) {
            port::out_write(r->body);
        } else {
            rdap_render(answer, hide, [](std::string_view text) { port::out_write(text); });
        }

        visited.push_back(url);
        visited.push_back(r->url);
        std::string related;
        read_links(answer, visited, related);
        if (!is_domain || related.empty() ||
            std::find(visited.begin(), visited.end(), related) != visited.end())
            return 0;
        if (hop + 1 > limits::max_referrals) {
            err_quit("Too many referrals: giving up after " + std::to_string(limits::max_referrals) + ".");
        }
        if (json_output) {
            if (!r->body.empty() && r->body.back() != '\n') port::out_write("\n");
        } else {
            port::out_write("\n\nFound a referral to " + related + ".\n\n");
        }
        url = std::move(related);
    }
}

} // namespace

std::optional<std::string> rdap_service(std::string_view object) {
    rdap_object o = rdap_classify(object);
    if (o.kind == rdap_kind::none) return std::nullopt;
    std::string base = bootstrap_lookup(o);
    if (base.empty()) return std::nullopt;
    return base;
}

std::optional<int> rdap_lookup(std::string_view object, const std::optional<std::string>& server,
                               bool json_output) {
    bool named_base = server && is_url(*server);
    rdap_object o = rdap_classify(object);
    std::string base;
    if (server && !named_base) {
        verbose("The server given is not an RDAP URL: using port 43.\n");
        return std::nullopt;
    }
    if (o.kind == rdap_kind::none) {
        if (named_base) err_quit("Cannot look up \"" + std::string(object) + "\" over RDAP.");
        verbose("No RDAP service is known for this object: using port 43.\n");
        return std::nullopt;
    }
    if (named_base) {
        base = with_slash(*server);
    } else {
        std::optional<std::string> found = rdap_service(object);
        if (!found) {
            verbose("No RDAP service is known for this object: using port 43.\n");
            return std::nullopt;
        }
        base = std::move(*found);
    }
    verbose("Using RDAP server " + base + ".\n");
    return show_answers(base + o.path, object, o.kind == rdap_kind::domain, json_output);
}

} // namespace whois
