/*
 * Keeps IANA's verdict for each top-level domain as a one-line entry in the disk cache and reads
 * it back. iana_entry_text and parse_iana_entry turn an IanaAnswer into that line and back.
 * iana_cache_write stamps the entry to expire cache_max_seconds after now, and iana_cache_read
 * parses it and judges whether it is fresh. When IANA cannot be asked, stale_stand_in lets an
 * expired entry serve for up to iana_stale_seconds more, with a warning on standard error.
 */
#include "iana_cache.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/cache.h"
#include "port/port.h"
#include "selection/servers.h"
#include "port43/thin.h"

namespace whois {

namespace {

// The trailing space separates the word from the host, so a bare "server" line fails the
// starts_with check and is no entry.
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

// The day (UTC) of a time in seconds since the epoch: "2026-12-17".
std::string day_text(std::int64_t seconds) {
    using namespace std::chrono;
    year_month_day d{floor<days>(sys_seconds{std::chrono::seconds{seconds}})};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return text;
}

} // namespace

std::string iana_entry_text(const IanaAnswer& answer) {
    switch (answer.verdict) {
    case IanaVerdict::server:
        return std::string(server_word) + answer.server + "\n";
    case IanaVerdict::no_server:
        return std::string(no_server_word) + "\n";
    case IanaVerdict::unknown:
        // Breaking out here means any value outside the three enumerators is also written as
        // "unknown".
        break;
    }
    return std::string(unknown_word) + "\n";
}

std::optional<IanaAnswer> parse_iana_entry(std::string_view text) {
    // An entry without its final newline, such as one cut short on write, is rejected rather than
    // read as a shorter word.
    if (text.empty() || text.back() != '\n') return std::nullopt;
    text.remove_suffix(1);
    if (text == no_server_word) return IanaAnswer{IanaVerdict::no_server, {}};
    if (text == unknown_word) return IanaAnswer{IanaVerdict::unknown, {}};
    if (!text.starts_with(server_word)) return std::nullopt;
    // Read back as a server line is: a planted entry names no odd host.
    std::string_view host = text.substr(server_word.size());
    std::optional<std::string> checked = registrar_host(host);
    // Any host that registrar_host rejects or does not return unchanged makes the whole entry
    // unreadable, so iana_cache_read treats it as absent.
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
    // A stale entry is still returned, with fresh false, so the caller can hand it to
    // stale_stand_in.
    return CachedIanaAnswer{std::move(*answer), fresh, entry->expires};
}

void iana_cache_write(std::string_view tld, const IanaAnswer& answer, std::int64_t now) {
    if (std::optional<std::filesystem::path> path = entry_path(tld))
        cache_write(*path, iana_entry_text(answer), now + cache_max_seconds);
}

std::optional<IanaAnswer> stale_stand_in(const CachedIanaAnswer& kept, std::string_view subject,
                                         std::string_view error, std::int64_t now) {
    // With iana_stale_seconds at 30 days, an entry that expired 31 days ago gives nothing and one
    // that expired 29 days ago is used. An entry not yet expired gives a negative difference and
    // passes.
    if (now - kept.expires > iana_stale_seconds) return std::nullopt;
    port::err_write("Warning: cannot ask " + std::string(servers::iana) + " which registry holds " +
                    std::string(subject) + " (" + std::string(error) + "): using its answer of " +
                    day_text(kept.expires - cache_max_seconds) + " from the cache.\n");
    return kept.answer;
}

} // namespace whois
