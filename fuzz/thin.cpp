// The thin-registry scan over an answer of any bytes; the first byte picks
// the dialect. The registry's answer must be shown byte for byte, and the
// registrar's server must be what a model of the scan finds.
#include "port43/thin.h"
#include "fuzz_common.h"
#include "base/settings.h"

#include <vector>

namespace {

struct Dialect {
    std::vector<std::string_view> record_starts, server_lines;
    std::string_view value_end; // bytes that end the value
};

const Dialect equals_sign{
    {"   Domain Name:"}, {"   Whois Server:", "   Registrar WHOIS Server:"}, std::string_view("\n\r \0", 4)};
const Dialect full{{"Registrant Name:SEE SPONSORING REGISTRAR", "Domain Name:"},
                   {"Registrant Street1:Whois Server:", "Registrar WHOIS Server:", "WHOIS Server:"},
                   std::string_view("\n\r\0", 3)};

bool any_prefix(std::string_view line, const std::vector<std::string_view>& markers) {
    for (std::string_view m : markers)
        if (fuzz::starts_with(line, m)) return true;
    return false;
}

// Host names as registries write them: dotted labels of [A-Za-z0-9_-].
bool host_name(std::string_view h) {
    constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
    if (h.empty() || h.size() > 253 || h.find_first_not_of(allowed) != std::string_view::npos) return false;
    if (h.find('.') == std::string_view::npos || h.front() == '.' || h.back() == '.') return false;
    if (h.find("..") != std::string_view::npos) return false;
    std::size_t run = 0;
    for (char c : h) {
        run = c == '.' ? 0 : run + 1;
        if (run > 63) return false;
    }
    return true;
}

std::optional<std::string> host_of(std::string_view v) {
    constexpr std::string_view scheme_chars =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";
    std::size_t sep = v.find("://");
    if (sep != std::string_view::npos && sep > 0 &&
        v.substr(0, sep).find_first_not_of(scheme_chars) == std::string_view::npos) {
        v = v.substr(sep + 3);
        v = v.substr(0, v.find_first_of(":/?#"));
    }
    while (!v.empty() && v.back() == '/') v.remove_suffix(1);
    if (!v.empty() && v.back() == '.') v.remove_suffix(1);
    if (!host_name(v)) return std::nullopt;
    return std::string(v);
}

// The host that the first server line inside the record names, if any.
std::optional<std::string> model(const Dialect& d, std::string_view answer) {
    int state = 0;
    for (std::string_view line : fuzz::pieces(answer, 2000)) {
        line = line.substr(0, line.find('\0')); // the line is text up to a NUL
        if (state == 0 && any_prefix(line, d.record_starts)) state = 1;
        if (state != 1) continue;
        for (std::string_view m : d.server_lines) {
            if (!fuzz::starts_with(line, m)) continue;
            std::string_view v = line.substr(m.size());
            v.remove_prefix(std::min(v.find_first_not_of(' '), v.size()));
            v = v.substr(0, v.find_first_of(d.value_end));
            v = v.substr(0, v.find_last_not_of(" \t") + 1);
            return host_of(v);
        }
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::capture_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0 || size > fuzz::max_answer) return 0;
    bool full_form = data[0] & 1;
    std::string_view answer = fuzz::as_text(data + 1, size - 1);
    whois::initial_hide_state = whois::HideMode::off;

    std::optional<std::string> server;
    {
        auto [client, registry] = fuzz::served(answer);
        whois::Result<std::optional<std::string>> found =
            full_form ? whois::query_full(client, "example.org") : whois::query_equals(client, "example.com");
        FUZZ_CHECK(found.ok() != answer.empty()); // only an empty answer fails: nothing came at all
        if (found.ok()) server = *found;
    }
    std::string out = fuzz::take_stdout();

    FUZZ_CHECK(out == answer);
    FUZZ_CHECK(server == model(full_form ? full : equals_sign, answer));
    return 0;
}
