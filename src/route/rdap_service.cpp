// The RDAP service for an object: the base URL that the bootstrap files
// name, each file from the cache while it is fresh, else from the server.
#include "rdap_service.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/cache.h"
#include "base/verbose.h"
#include "port/process.h"
#include "port/url.h"
#include "rdap/rdap_fetch.h"
#include "rdap_bootstrap.h"

namespace whois {

namespace {

using json = nlohmann::json;

constexpr std::string_view default_bootstrap = "https://data.iana.org/rdap/";

std::string with_slash(std::string url) {
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

// The service a fetched bootstrap file names for the object ("" for none),
// after the file is stored in the cache for as long as its headers allow.
// Nothing when it cannot be had; problem then says why.
std::optional<std::string> fetch_service(const std::string& url, const RdapObject& o,
                                         const std::optional<std::filesystem::path>& path,
                                         std::string& problem) {
    verbose("Fetching the bootstrap file " + url + ".\n");
    std::string error;
    std::int64_t now = cache_now();
    std::optional<port::HttpResponse> r =
        port::http_fetch(url, rdap_http_settings("application/json"), error);
    if (r && r->status != 200) error = http_status_text(*r);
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

Result<std::string> rdap_base(std::string_view object, const std::optional<std::string>& server) {
    bool named_base = server && port::is_http_url(*server);
    RdapObject o = rdap_classify(object);
    if (server && !named_base) return no_service("The server given is not an RDAP URL: using port 43.\n");
    constexpr std::string_view unknown = "No RDAP service is known for this object: using port 43.\n";
    if (o.kind == RdapKind::none) {
        if (named_base) return Failure{"Cannot look up \"" + std::string(object) + "\" over RDAP."};
        return no_service(unknown);
    }
    if (named_base) return with_slash(port::resolve_url(*server, ""));
    Result<std::optional<std::string>> found = service_for(o);
    if (!found) return found.failure();
    if (!*found) return no_service(unknown);
    return std::move(**found);
}

} // namespace whois
