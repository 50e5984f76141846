#include "iana_cache.h"

#include <filesystem>

#include "base/cache.h"
#include "thin.h"

namespace whois {

namespace {

constexpr std::string_view server_word = "server ";
constexpr std::string_view no_server_word = "no-server";
constexpr std::string_view unknown_word = "unknown";

// The entry's file. A prefix keeps a TLD such as "aux" or "nul" from being
// a device name on Windows.
std::optional<std::filesystem::path> entry_path(std::string_view tld) {
    std::string name = "tld-";
    name += tld;
    return cache_path({"iana", name});
}

} // namespace

std::string iana_entry_text(const IanaAnswer& answer) {
    switch (answer.verdict) {
    case IanaVerdict::server:
        return std::string(server_word) + answer.server + "\n";
    case IanaVerdict::no_server:
        return std::string(no_server_word) + "\n";
    case IanaVerdict::unknown:
        break;
    }
    return std::string(unknown_word) + "\n";
}

std::optional<IanaAnswer> parse_iana_entry(std::string_view text) {
    if (text.empty() || text.back() != '\n') return std::nullopt;
    text.remove_suffix(1);
    if (text == no_server_word) return IanaAnswer{IanaVerdict::no_server, {}};
    if (text == unknown_word) return IanaAnswer{IanaVerdict::unknown, {}};
    if (!text.starts_with(server_word)) return std::nullopt;
    // Read back as a server line is: a planted entry names no odd host.
    std::string_view host = text.substr(server_word.size());
    std::optional<std::string> checked = registrar_host(host);
    if (!checked || *checked != host) return std::nullopt;
    return IanaAnswer{IanaVerdict::server, std::move(*checked)};
}

std::optional<CachedIanaAnswer> iana_cache_read(std::string_view tld, std::int64_t now) {
    std::optional<std::filesystem::path> path = entry_path(tld);
    if (!path) return std::nullopt;
    std::optional<CacheEntry> entry = cache_read(*path);
    if (!entry) return std::nullopt;
    std::optional<IanaAnswer> answer = parse_iana_entry(entry->body);
    if (!answer) return std::nullopt;
    // Fresh for at most a day from now, whatever the clock did meanwhile.
    bool fresh = entry->fresh(now) && entry->expires <= now + cache_max_seconds;
    return CachedIanaAnswer{std::move(*answer), fresh};
}

void iana_cache_write(std::string_view tld, const IanaAnswer& answer, std::int64_t now) {
    if (std::optional<std::filesystem::path> path = entry_path(tld))
        cache_write(*path, iana_entry_text(answer), now + cache_max_seconds);
}

} // namespace whois
