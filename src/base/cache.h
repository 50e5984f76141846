// The program's disk cache: small files kept for a while in the user's
// cache folder, each with its end of life. The RDAP bootstrap files live
// under the area "rdap", IANA's answers per top-level domain under "iana".
// Every step is best effort: a cache that cannot be read or written only
// costs a fetch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "port/http.h"

namespace whois {

// Longest time anything is kept: a day, in seconds.
inline constexpr std::int64_t cache_max_seconds = std::int64_t{24} * 60 * 60;

// What a cache file holds: the text as stored and when it stops being fresh.
struct CacheEntry {
    std::string body;
    std::int64_t expires = 0; // seconds since the epoch
    // True while the entry may be used without asking again.
    bool fresh(std::int64_t now) const { return expires > now; }
};

// The file of one entry, named by its parts under the user's cache folder:
// {"rdap", base_url, "dns.json"} or {"iana", tld}. Each part may be any
// non-empty text; different parts give different files. Nothing when the
// user has no cache folder or a part is too long to be a file name.
std::optional<std::filesystem::path> cache_path(std::initializer_list<std::string_view> parts);

// The file name that stands for one part: its bytes, with all but
// lower-case letters, digits, '-', '_' and inner dots written as %xx. Two
// parts never share a name, on any file system.
std::string cache_file_name(std::string_view part);

// The entry in that file, fresh or stale (check fresh()), or nothing when
// the file is missing, unreadable or not one this program wrote: only a
// regular file of the user's, writable by no one else, in folders of the
// user's, is read, and never a link, FIFO or device.
std::optional<CacheEntry> cache_read(const std::filesystem::path& path);

// Stores body in that file until expires (seconds since the epoch),
// replacing an entry of the program's there. Anything else at the file's
// name or a folder's (a link, a file, a FIFO of the user's) is left alone
// and nothing is written. The folders are made for the user only. False
// when it could not be written.
bool cache_write(const std::filesystem::path& path, std::string_view body, std::int64_t expires);

// From now on the first time this run leaves something of the user's at a
// cache path alone, sink gets one line that says so (the run passes its
// --verbose output).
void tell_cache_refusals_to(void (*sink)(std::string_view line));

// The clock entries are measured against: seconds since the epoch.
std::int64_t cache_now();

// Seconds since the epoch of an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT").
std::optional<std::int64_t> parse_http_date(std::string_view text);

// How long an HTTP answer may be kept, in seconds, by its cache headers
// (Cache-Control max-age, else Expires), at most cache_max_seconds, and that
// long when it has neither; 0 when it may not be kept.
std::int64_t cache_lifetime(const port::HttpResponse& r, std::int64_t now);

} // namespace whois
