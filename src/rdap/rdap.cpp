#include "rdap.h"

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "port/process.h"
#include "port/streams.h"
#include "port/url.h"
#include "rdap_fetch.h"
#include "rdap_json.h"
#include "rdap_lines.h"
#include "rdap_object.h"
#include "rdap_render.h"
#include "base/referral_chain.h"
#include "base/text.h"
#include "base/settings.h"
#include "base/time_limits.h"
#include "base/transcript.h"
#include "base/verbose.h"
#include "base/bounds.h"

namespace whois {

port::HttpSettings rdap_http_settings(std::string_view accept) {
    port::HttpSettings s;
    s.connect_timeout = limits::connect_timeout;
    s.idle_timeout = limits::idle_timeout;
    s.low_speed = low_speed_rule();
    s.total_timeout = rdap_request_limit();
    s.accept = accept;
    if (std::optional<std::string> ca = port::get_env("WHOIS_RDAP_CA_FILE")) s.ca_file = *ca;
    return s;
}

std::string http_status_text(const port::HttpResponse& r) {
    std::string t = "HTTP " + std::to_string(r.status);
    if (!r.reason.empty()) t += " " + r.reason;
    return t;
}

std::string link_text(JsonValue link, const char* key) {
    JsonValue v = link.member(key);
    return v.is_string() ? v.text() : std::string();
}

// A link's target as a comparable URL: scheme in lower case, no fragment.
std::string link_url(std::string_view href) { return port::resolve_url(href, ""); }

// The answer's own address and the registrar's record it links to.
void read_links(JsonValue answer, std::vector<std::string>& self, std::string& related) {
    for (const auto& link : answer.member("links")) {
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

// The answer read into doc, absent when it is no JSON. Bytes that are not
// UTF-8 read as U+FFFD. An answer whose index would pass its memory budget
// fails.
Result<JsonValue> parse_answer(const std::string& url, const std::string& body, JsonDocument& doc) {
    AnswerRead read = read_answer_repaired(body, doc);
    if (read == AnswerRead::too_big)
        return failure_at(url, "the answer holds too many values to show (more than " +
                                   std::to_string(answer_index_factor) + " times its size once read)");
    return doc.root();
}

namespace {

// The server's own words in an error answer (RFC 9083 section 6): " The
// server says: TITLE: DESCRIPTION (error code N)", or "" when it has none.
// The code is shown only where it differs from the HTTP status.
std::string server_words(JsonValue answer, int status) {
    if (!answer.is_object()) return {};
    std::string words = link_text(answer, "title");
    std::string description; // its lines, one after the other
    for (const auto& line : answer.member("description")) {
        if (!line.is_string() || line.text().empty()) continue;
        description += (description.empty() ? "" : " ") + line.text();
    }
    if (!words.empty() && !description.empty()) words += ": ";
    words += description;
    std::string code;
    if (JsonValue c = answer.member("errorCode"); c.kind() != JsonKind::absent) {
        code = c.kind() == JsonKind::number ? c.text() : link_text(answer, "errorCode");
        if (code == std::to_string(status)) code.clear();
    }
    words = indented_lines(words);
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
    JsonDocument doc;
    Result<JsonValue> answer = parse_answer(url, r.body, doc);
    if (!answer) return answer.failure();
    if (json_output && answer->kind() != JsonKind::absent) port::out_write(r.body);
    if (transcript_on()) transcript_rdap(url, r.status, r.body);
    std::string words = server_words(*answer, r.status);
    if (r.status == 404 && first) return Failure{"No match for " + std::string(object) + words + ".", 1};
    std::string message = http_status_text(r);
    if (r.status == 429) message += ": rate limited by the server";
    if (r.status == 429 || r.status == 503) message += retry_text(r.retry_after);
    return failure_at(url, message + words);
}

// The registrar's answer to ask next, or "" when there is none to follow.
// An answer that came over https never leads on over plain http.
std::string next_answer(JsonValue answer, std::vector<std::string>& visited, const std::string& came_from) {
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
        std::optional<port::HttpResponse> r =
            port::http_fetch(url, rdap_http_settings(rdap_media_type), error);
        if (!r) return failure_at(url, error);
        if (r->status < 200 || r->status > 299) return answer_failed(url, *r, object, hop == 0, json_output);
        JsonDocument doc;
        Result<JsonValue> read = parse_answer(url, r->body, doc);
        if (!read) return read.failure();
        JsonValue answer = *read;
        if (!answer.is_object()) return failure_at(url, "the answer is not an RDAP JSON object");
        if (json_output) {
            port::out_write(r->body);
        } else if (transcript_on()) {
            transcript_rdap(url, r->status, r->body);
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

} // namespace

Outcome rdap_lookup(std::string_view object, const std::string& base, bool json_output,
                    std::string_view unused_options) {
    RdapObject o = rdap_classify(object);
    verbose("Using RDAP server " + base + ".\n");
    if (!unused_options.empty())
        port::err_write("Warning: RDAP lookups do not use these options: " + std::string(unused_options) +
                        ".\n");
    return show_answers(base + o.path, object, o.kind == RdapKind::domain, json_output);
}

} // namespace whois
