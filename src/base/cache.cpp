#include "cache.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <sstream>

#include "port/port.h"
#include "text.h"

namespace whois {

namespace {

// First line of every cache file: the magic, then the end of life.
constexpr std::string_view cache_magic = "whois-cache ";

std::filesystem::path utf8_path(std::string_view s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// A part of an entry's name as one file name.
std::string file_name(std::string_view part) {
    std::string name;
    for (char c : part) {
        bool plain =
            isasciidigit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z') || c == '.' || c == '-';
        name += plain ? c : '_';
    }
    return name;
}

// The end of life in a cache file's first line, or nothing.
std::optional<std::int64_t> read_head(std::string_view head) {
    if (head.rfind(cache_magic, 0) != 0 || head.size() == cache_magic.size()) return std::nullopt;
    std::int64_t expires = 0;
    for (char c : head.substr(cache_magic.size())) {
        if (!isasciidigit(c) || expires > (INT64_MAX - 9) / 10) return std::nullopt;
        expires = expires * 10 + (c - '0');
    }
    return expires;
}

} // namespace

std::optional<std::filesystem::path> cache_path(std::initializer_list<std::string_view> parts) {
    std::optional<std::string> dir = port::user_cache_dir();
    if (!dir) return std::nullopt;
    std::filesystem::path path = utf8_path(*dir) / "whois";
    for (std::string_view part : parts) path /= file_name(part);
    return path;
}

std::optional<CacheEntry> cache_read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head;
    if (!std::getline(in, head)) return std::nullopt;
    std::optional<std::int64_t> expires = read_head(head);
    if (!expires) return std::nullopt;
    std::ostringstream body;
    body << in.rdbuf();
    return CacheEntry{body.str(), *expires};
}

bool cache_write(const std::filesystem::path& path, std::string_view body, std::int64_t expires) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    std::filesystem::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << cache_magic << expires << '\n' << body;
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(part, ec);
            return false;
        }
    }
    std::filesystem::rename(part, path, ec);
    if (ec) std::filesystem::remove(part, ec);
    return !ec;
}

std::int64_t cache_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::int64_t> parse_http_date(std::string_view text) {
    // IMF-fixdate, the form servers send: "Sun, 06 Nov 1994 08:49:37 GMT".
    std::size_t comma = text.find(", ");
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view d = text.substr(comma + 2);
    if (d.size() != 24 || d.substr(20) != " GMT") return std::nullopt;
    auto number = [&](std::size_t at, std::size_t len) -> int {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (!isasciidigit(d[i])) return -1;
            v = v * 10 + (d[i] - '0');
        }
        return v;
    };
    constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::size_t m = months.find(d.substr(3, 3));
    int day = number(0, 2), year = number(7, 4);
    std::int64_t hh = number(12, 2), mm = number(15, 2), ss = number(18, 2);
    if (m == std::string_view::npos || m % 3 != 0 || day < 1 || day > 31 || year < 1970 || hh < 0 ||
        hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 60 || d[2] != ' ' || d[6] != ' ' || d[11] != ' ' ||
        d[14] != ':' || d[17] != ':')
        return std::nullopt;
    using namespace std::chrono;
    auto date = year_month_day{std::chrono::year{year}, month{static_cast<unsigned>(m / 3 + 1)},
                               std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    return static_cast<std::int64_t>(sys_days{date}.time_since_epoch().count()) * 86400 + hh * 3600 +
           mm * 60 + ss;
}

std::int64_t cache_lifetime(const port::HttpResponse& r, std::int64_t now) {
    std::string cc;
    for (char c : r.cache_control) cc += ascii_lower(c);
    if (cc.find("no-store") != std::string::npos || cc.find("no-cache") != std::string::npos) return 0;
    std::int64_t lifetime = 0;
    if (std::size_t at = cc.find("max-age="); at != std::string::npos) {
        for (std::size_t i = at + 8; i < cc.size() && isasciidigit(cc[i]) && lifetime <= cache_max_seconds;
             ++i)
            lifetime = lifetime * 10 + (cc[i] - '0');
    } else if (std::optional<std::int64_t> expires = parse_http_date(r.expires)) {
        // Measured against the server's clock when it sends one.
        lifetime = *expires - parse_http_date(r.date).value_or(now);
    }
    return std::clamp<std::int64_t>(lifetime, 0, cache_max_seconds);
}

} // namespace whois
