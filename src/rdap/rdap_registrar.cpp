// The registrar's record over RDAP, for a thin registry's domain whose
// registrar has no port-43 server (or one that is gone).
#include <algorithm>

#include "base/errors.h"
#include "port/streams.h"
#include "port/url.h"
#include "rdap.h"
#include "rdap_fetch.h"
#include "rdap_object.h"
#include "rdap_render.h"
#include "base/settings.h"
#include "base/verbose.h"

namespace whois {

namespace {

// One RDAP answer: its body, and the document that reads it.
struct FetchedObject {
    std::string body;
    JsonDocument doc;
};

// The answer at url as a JSON object, read into `into`.
Result<JsonValue> fetch_object(const std::string& url, FetchedObject& into) {
    verbose("Query URL: " + url + "\n\n");
    std::string error;
    std::optional<port::HttpResponse> r = port::http_fetch(url, rdap_http_settings(rdap_media_type), error);
    if (!r) return failure_at(url, error);
    if (r->status < 200 || r->status > 299) return failure_at(url, http_status_text(*r));
    into.body = std::move(r->body);
    Result<JsonValue> answer = parse_answer(url, into.body, into.doc);
    if (answer && !answer->is_object()) return failure_at(url, "the answer is not an RDAP JSON object");
    return answer;
}

bool has_role(JsonValue entity, std::string_view role) {
    JsonValue roles = entity.member("roles");
    for (JsonValue r : roles)
        if (r.is_string() && r.text() == role) return true;
    return false;
}

// The registrar's record the registry's answer links to: its own
// "related" link, else the registrar entity's related or own link.
std::string registrar_link(JsonValue answer, std::vector<std::string>& registry_urls) {
    std::string related;
    read_links(answer, registry_urls, related);
    if (!related.empty()) return related;
    for (JsonValue e : answer.member("entities")) {
        if (!e.is_object() || !has_role(e, "registrar")) continue;
        std::vector<std::string> own;
        read_links(e, own, related);
        if (!related.empty()) return related;
        if (!own.empty()) return own.front();
    }
    return {};
}

// False for a link back to the registry (its service or its answer's own
// addresses) and for one that would leave https for plain http.
bool may_follow(const std::string& link, const std::string& base, const std::vector<std::string>& registry) {
    if (link.starts_with(link_url(base))) return false;
    if (std::find(registry.begin(), registry.end(), link) != registry.end()) return false;
    return port::url_scheme(base) != "https" || port::url_scheme(link) == "https";
}

Failure no_registrar(const std::string& why) {
    verbose(why + "\n");
    return Failure{{}, 0, Gone::no_service};
}

// The registrar's record, or why it cannot be had.
Outcome show_registrar(std::string_view domain, std::string_view why,
                       const Result<std::optional<std::string>>& base) {
    RdapObject o = rdap_classify(domain);
    if (o.kind != RdapKind::domain) return no_registrar("No RDAP service is known for this object.");
    if (!base) return base.failure();
    if (!*base) return no_registrar("No RDAP service is known for this object.");
    std::string registry_url = **base + o.path;
    FetchedObject registry_answer;
    Result<JsonValue> registry = fetch_object(registry_url, registry_answer);
    if (!registry) return registry.failure();
    std::vector<std::string> registry_urls{link_url(registry_url)};
    std::string link = registrar_link(*registry, registry_urls);
    if (link.empty() || !may_follow(link, **base, registry_urls))
        return no_registrar(registry_url + " links to no registrar's RDAP record.");
    FetchedObject registrar_answer;
    Result<JsonValue> registrar = fetch_object(link, registrar_answer);
    if (!registrar) return registrar.failure();
    port::out_write(why);
    rdap_render(*registrar, initial_hide_state != HideMode::off,
                [](std::string_view text) { port::out_write(text); });
    return Answer{};
}

} // namespace

Outcome rdap_registrar_lookup(std::string_view domain, std::string_view why,
                              const Result<std::optional<std::string>>& base) {
    Outcome shown = show_registrar(domain, why, base);
    if (shown || shown.failure().gone != Gone::no) return shown;
    return no_registrar("No registrar's record over RDAP: " + shown.failure().message);
}

} // namespace whois
