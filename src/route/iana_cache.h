// IANA's answers per top-level domain, kept a day in the disk cache, so a
// second lookup under the same TLD costs no round trip to IANA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "iana.h"

namespace whois {

// An answer as the cache keeps it, and whether it is still fresh.
struct CachedIanaAnswer {
    IanaAnswer answer;
    bool fresh = false;
    std::int64_t expires = 0; // the end of its day, seconds since the epoch
};

// How long past its day a kept answer may still stand in for IANA when
// IANA cannot be asked: registries move seldom, but not never.
inline constexpr std::int64_t iana_stale_seconds = std::int64_t{30} * 24 * 60 * 60;

// The kept answer in place of IANA's, which could not be had (error says
// why), when it is at most iana_stale_seconds past its day; one line on
// standard error says so, whatever the options. Nothing when it is older.
std::optional<IanaAnswer> stale_stand_in(const CachedIanaAnswer& kept, std::string_view subject,
                                         std::string_view error, std::int64_t now);

// The answer kept for the TLD (lower-case ASCII), fresh or stale, or
// nothing when none is kept or the entry is not one this program wrote.
std::optional<CachedIanaAnswer> iana_cache_read(std::string_view tld, std::int64_t now);

// Keeps the answer for the TLD for a day; a cache that cannot be written
// only costs a question next time.
void iana_cache_write(std::string_view tld, const IanaAnswer& answer, std::int64_t now);

// The text of a cache entry ("server HOST", "no-server", "unknown"), and
// back; nothing for text that is no such entry.
std::string iana_entry_text(const IanaAnswer& answer);
std::optional<IanaAnswer> parse_iana_entry(std::string_view text);

} // namespace whois
