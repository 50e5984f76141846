// The HTTP backend on libcurl: the distribution's CA bundle, peer and host
// name always verified.
#include <curl/curl.h>

#include <memory>

#include "http.h"
#include "port.h"

namespace port {

namespace {

struct Transfer {
    HttpResponse response;
    bool too_big = false;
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

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

std::optional<HttpResponse> http_get_once(const std::string& url, const HttpSettings& settings,
                                          std::string& error) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) {
        error = curl_easy_strerror(global);
        return std::nullopt;
    }
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        error = "cannot start an HTTP transfer";
        return std::nullopt;
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    if (!settings.accept.empty()) {
        std::string accept = "Accept: " + settings.accept;
        headers.reset(curl_slist_append(nullptr, accept.c_str()));
    }
    Transfer t;
    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L); // http_fetch follows them itself
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "whois");
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // whatever this libcurl can decode
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    // Idle limit: less than one byte per second over the whole limit ends it.
    long idle_seconds = static_cast<long>((settings.idle_timeout.count() + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idle_seconds < 1 ? 1L : idle_seconds);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The file joins the distribution's certificate directory, which stays
    // trusted; it does not replace it.
    if (!settings.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    CURLcode rc = curl_easy_perform(c);
    if (t.too_big) {
        error = "answer larger than " + std::to_string(http_max_body >> 20) + " MiB";
        return std::nullopt;
    }
    if (rc != CURLE_OK) {
        error = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    t.response.status = static_cast<int>(status);
    if (t.response.reason.empty()) t.response.reason = http_reason(t.response.status);
    return std::move(t.response);
}

std::optional<std::string> user_cache_dir() {
    // A relative XDG_CACHE_HOME is invalid and ignored.
    std::optional<std::string> xdg = get_env("XDG_CACHE_HOME");
    if (xdg && !xdg->empty() && xdg->front() == '/') return xdg;
    std::optional<std::string> home = get_env("HOME");
    if (home && !home->empty()) return *home + "/.cache";
    return std::nullopt;
}

} // namespace port
