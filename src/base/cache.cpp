#include "cache.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "port/files.h"
#include "text.h"

namespace whois {

namespace {

// First line of every cache file: the magic, then the end of life.
constexpr std::string_view cache_magic = "whois-cache ";

// Longest part name: file names stop at 255 bytes on most file systems.
constexpr std::size_t max_name = 200;

// Largest cache file read: the largest answer kept, and its first line.
constexpr std::size_t max_file = port::http_max_body + 64;

std::filesystem::path utf8_path(std::string_view s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// Names Windows keeps for devices, whatever follows them after a dot.
bool is_device_name(std::string_view name) {
    std::string stem;
    for (char c : name.substr(0, name.find('.'))) stem += ascii_lower(c);
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) &&
           is_ascii_digit(stem[3]);
}

void append_escaped(std::string& out, char c) {
    constexpr std::string_view hex = "0123456789abcdef";
    auto b = static_cast<unsigned char>(c);
    out += '%';
    out += hex[b >> 4];
    out += hex[b & 15];
}

// The end of life in a cache file's first line, or nothing.
std::optional<std::int64_t> read_head(std::string_view head) {
    if (head.rfind(cache_magic, 0) != 0 || head.size() == cache_magic.size()) return std::nullopt;
    std::int64_t expires = 0;
    for (char c : head.substr(cache_magic.size())) {
        if (!is_ascii_digit(c) || expires > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
        expires = expires * 10 + (c - '0');
    }
    return expires;
}

// The program's folder in the user's cache folder, or nothing.
std::optional<std::filesystem::path> cache_root() {
    std::optional<std::string> dir = port::user_cache_dir();
    if (!dir) return std::nullopt;
    return utf8_path(*dir) / "whois";
}

// Where the cache says that it stands aside, and whether it has said so.
void (*refusal_sink)(std::string_view line) = nullptr;
bool refusal_told = false;

// Something at a cache path that the program did not make is the user's:
// it is left alone, the cache goes unused there, and the run says so once.
bool stand_aside(const std::filesystem::path& path, const char* kind) {
    if (refusal_sink != nullptr && !refusal_told) {
        refusal_told = true;
        std::u8string name = path.u8string();
        refusal_sink("Not using the cache: " + std::string(name.begin(), name.end()) + " is no " + kind +
                     " this program made.\n");
    }
    return false;
}

// A folder of ours is private, or made so; else nothing is kept below it.
bool private_folder(const std::filesystem::path& folder, bool create) {
    if (port::private_dir(folder, create)) return true;
    return port::something_at(folder) ? stand_aside(folder, "folder") : false;
}

// Every folder of ours from the program's own down to file's must be
// private; with create, missing ones are made. The user's cache folder
// above them is the user's business (it may well be a link), but one the
// program makes is the user's alone.
bool private_folders(const std::filesystem::path& file, bool create) {
    std::optional<std::filesystem::path> root = cache_root();
    if (!root) return false;
    std::filesystem::path below = file.parent_path().lexically_relative(*root);
    if (below.empty() || *below.begin() == "..") return false;
    if (create && !port::make_user_folders(root->parent_path())) return false;
    std::filesystem::path folder = *root;
    if (!private_folder(folder, create)) return false;
    for (const std::filesystem::path& step : below) {
        if (step == ".") continue;
        folder /= step;
        if (!private_folder(folder, create)) return false;
    }
    return true;
}

// True when nothing is at the file's name or what is there is one of the
// program's entries (damaged or not), which a new one may replace.
bool replaceable(const std::filesystem::path& file) {
    if (!port::something_at(file)) return true;
    std::optional<std::string> data = port::read_private_file(file, max_file);
    if (data && data->starts_with(cache_magic)) return true;
    return stand_aside(file, "file");
}

} // namespace

std::string cache_file_name(std::string_view part) {
    // Lower-case letters, digits, '-' and '_' stand for themselves, and so
    // does a dot inside the name; every other byte is %xx. Decoding gives
    // the part back, so two parts never share a name, even where the file
    // system ignores case or drops a trailing dot.
    std::string name;
    for (std::size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        bool plain = is_ascii_digit(c) || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
                     (c == '.' && i != 0 && i + 1 != part.size());
        if (plain) {
            name += c;
        } else {
            append_escaped(name, c);
        }
    }
    if (is_device_name(name)) {
        std::string first;
        append_escaped(first, name[0]);
        name.replace(0, 1, first);
    }
    return name;
}

std::optional<std::filesystem::path> cache_path(std::initializer_list<std::string_view> parts) {
    std::optional<std::filesystem::path> path = cache_root();
    if (!path) return std::nullopt;
    for (std::string_view part : parts) {
        std::string name = cache_file_name(part);
        if (name.empty() || name.size() > max_name) return std::nullopt;
        *path /= name;
    }
    return path;
}

std::optional<CacheEntry> cache_read(const std::filesystem::path& path) {
    if (!private_folders(path, false)) return std::nullopt;
    std::optional<std::string> data = port::read_private_file(path, max_file);
    if (!data) return std::nullopt;
    std::size_t eol = data->find('\n');
    if (eol == std::string::npos) return std::nullopt;
    std::optional<std::int64_t> expires = read_head(std::string_view(*data).substr(0, eol));
    if (!expires) return std::nullopt;
    data->erase(0, eol + 1);
    return CacheEntry{std::move(*data), *expires};
}

void tell_cache_refusals_to(void (*sink)(std::string_view line)) { refusal_sink = sink; }

bool cache_write(const std::filesystem::path& path, std::string_view body, std::int64_t expires) {
    if (!private_folders(path, true) || !replaceable(path)) return false;
    std::string data(cache_magic);
    data += std::to_string(expires);
    data += '\n';
    data += body;
    return port::replace_private_file(path, data);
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
            if (!is_ascii_digit(d[i])) return -1;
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
    // Kept for a day when the server says nothing either way.
    std::int64_t lifetime = cache_max_seconds;
    if (std::size_t at = cc.find("max-age="); at != std::string::npos) {
        lifetime = 0;
        for (std::size_t i = at + 8; i < cc.size() && is_ascii_digit(cc[i]) && lifetime <= cache_max_seconds;
             ++i)
            lifetime = lifetime * 10 + (cc[i] - '0');
    } else if (!r.expires.empty()) {
        // Measured against the server's clock when it sends one; a date
        // that cannot be read means already expired.
        std::optional<std::int64_t> expires = parse_http_date(r.expires);
        lifetime = expires ? *expires - parse_http_date(r.date).value_or(now) : 0;
    }
    return std::clamp<std::int64_t>(lifetime, 0, cache_max_seconds);
}

} // namespace whois
