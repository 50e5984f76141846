// The HTTP backend on libcurl: the distribution's CA bundle, peer and host
// name always verified. libcurl (and the TLS, Kerberos and LDAP libraries
// behind it) is opened on the first request, so runs without --rdap do not
// pay for loading them.
#include <curl/curl.h>

#include <memory>

#include "http_backend.h"
#include "library.h"
#include "sockets.h"

namespace port {

namespace {

// The functions this backend calls, taken from the opened library.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr; // variadic
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr; // variadic
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    unsigned int version = 0; // of the library opened, as 0xXXYYZZ
};

// CURLOPT_PROTOCOLS_STR came with libcurl 7.85.0, which deprecated the
// bitmask of CURLOPT_PROTOCOLS; older ones (7.81 on Ubuntu 22.04) have only
// the bitmask.
constexpr unsigned int protocols_str_since = 0x075500;

// Lets the transfer and its redirects use http and https only.
void allow_http_only(const Curl& api, CURL* c) {
    if (api.version >= protocols_str_since) {
        api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    } else {
        // Deprecated from 7.85.0 on, and used only before it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        api.easy_setopt(c, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#pragma GCC diagnostic pop
    }
}

// Opens the library, takes its functions and initialises it; nothing, and
// why says why, when that fails.
std::optional<Curl> open_curl(std::string& why) {
    Curl api;
    decltype(&::curl_version_info) version_info = nullptr;
    if (!take_functions(Library::curl, why, NamedFunction{"curl_global_init", api.global_init},
                        NamedFunction{"curl_easy_strerror", api.easy_strerror},
                        NamedFunction{"curl_easy_init", api.easy_init},
                        NamedFunction{"curl_easy_cleanup", api.easy_cleanup},
                        NamedFunction{"curl_easy_setopt", api.easy_setopt},
                        NamedFunction{"curl_easy_perform", api.easy_perform},
                        NamedFunction{"curl_easy_getinfo", api.easy_getinfo},
                        NamedFunction{"curl_slist_append", api.slist_append},
                        NamedFunction{"curl_slist_free_all", api.slist_free_all},
                        NamedFunction{"curl_version_info", version_info}))
        return std::nullopt;
    api.version = version_info(CURLVERSION_NOW)->version_num;
    if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        why = api.easy_strerror(rc);
        return std::nullopt;
    }
    return api;
}

const Curl* load_curl(std::string& error) { return load_once<Curl, open_curl>(error); }

struct Transfer {
    explicit Transfer(SpeedRule rule) : speed(rule) {}
    HttpResponse response;
    bool too_big = false;
    // The speed rule, counted here rather than left to libcurl, whose
    // limit is an average that bursts now and then keep above it.
    SpeedWatch speed;
    std::size_t header_bytes = 0; // headers count as bytes that came
    std::size_t counted = 0;      // bytes already noted in speed
    bool too_slow = false;
};

bool header_is(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

std::string header_value(std::string_view line, std::size_t name_len) {
    std::string_view v = line.substr(name_len + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return std::string(v);
}

// Each call is one header line; a status line starts a new response (a
// proxy's CONNECT answer comes first).
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    t->header_bytes += line.size();
    if (line.rfind("HTTP/", 0) == 0) {
        t->response = HttpResponse{};
        std::size_t sp = line.find(' ');
        std::size_t reason = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
        if (reason != std::string_view::npos) t->response.reason = header_value(line.substr(reason), 0);
        return line.size();
    }
    struct Wanted {
        std::string_view name;
        std::string HttpResponse::*field;
    };
    static constexpr Wanted wanted[] = {
        {"location", &HttpResponse::location},       {"cache-control", &HttpResponse::cache_control},
        {"expires", &HttpResponse::expires},         {"date", &HttpResponse::date},
        {"retry-after", &HttpResponse::retry_after},
    };
    for (const auto& w : wanted)
        if (header_is(line, w.name)) t->response.*w.field = header_value(line, w.name.size());
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->response.body.size() + n > http_max_body) {
        t->too_big = true;
        return 0; // ends the transfer
    }
    t->response.body.append(data, n);
    return n;
}

// Called by libcurl as bytes come and about once a second meanwhile: the
// bytes since the last call go to the speed rule, and a window that closed
// with too few of them ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t body_now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t total = t->header_bytes + static_cast<std::size_t>(body_now < 0 ? 0 : body_now);
    std::size_t fresh = total > t->counted ? total - t->counted : 0;
    t->counted = total;
    if (t->speed.note(fresh)) return 0;
    t->too_slow = true;
    return 1; // ends the transfer
}

struct EasyDeleter {
    const Curl* api;
    void operator()(CURL* c) const { api->easy_cleanup(c); }
};
struct SlistDeleter {
    const Curl* api;
    void operator()(curl_slist* l) const { api->slist_free_all(l); }
};

// The whole request's limit, and the speed rule through on_progress.
// Without a rule, less than a byte a second over the idle limit ends it.
void set_time_limits(const Curl& api, CURL* c, const HttpSettings& settings, Transfer& t) {
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()));
    if (settings.low_speed.min_bytes != 0) {
        api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        api.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        return;
    }
    long seconds = static_cast<long>((settings.idle_timeout.count() + 999) / 1000);
    api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds < 1 ? 1L : seconds);
}

} // namespace

std::optional<HttpResponse> backend::http_get_once(const std::string& url, const HttpSettings& settings,
                                                   std::string& error) {
    const Curl* api = load_curl(error);
    if (api == nullptr) return std::nullopt;
    std::unique_ptr<CURL, EasyDeleter> curl(api->easy_init(), EasyDeleter{api});
    if (!curl) {
        error = "cannot start an HTTP transfer";
        return std::nullopt;
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers(nullptr, SlistDeleter{api});
    if (!settings.accept.empty()) {
        std::string accept = "Accept: " + settings.accept;
        headers.reset(api->slist_append(nullptr, accept.c_str()));
    }
    Transfer t(settings.low_speed);
    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    api->easy_setopt(c, CURLOPT_URL, url.c_str());
    allow_http_only(*api, c);
    api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L); // http_fetch follows them itself
    api->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    api->easy_setopt(c, CURLOPT_USERAGENT, "whois");
    api->easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // whatever this libcurl can decode
    api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    set_time_limits(*api, c, settings, t);
    api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The file joins the distribution's certificate directory, which stays
    // trusted; it does not replace it.
    if (!settings.ca_file.empty()) api->easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str());
    api->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    api->easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    api->easy_setopt(c, CURLOPT_HEADERDATA, &t);
    api->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    api->easy_setopt(c, CURLOPT_WRITEDATA, &t);

    CURLcode rc = api->easy_perform(c);
    if (t.too_big) {
        error = "answer larger than " + std::to_string(http_max_body >> 20) + " MiB";
        return std::nullopt;
    }
    if (t.too_slow) {
        error = too_slow_text(settings.low_speed);
        return std::nullopt;
    }
    if (rc != CURLE_OK) {
        error = errbuf[0] != '\0' ? errbuf : api->easy_strerror(rc);
        return std::nullopt;
    }
    long status = 0;
    api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    t.response.status = static_cast<int>(status);
    if (t.response.reason.empty()) t.response.reason = http_reason(t.response.status);
    return std::move(t.response);
}

} // namespace port
