#include "referral.h"

#include <cstring>

#include "base/text.h"

namespace whois {

namespace {

std::string_view skip_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_c_space(s[i])) ++i;
    return s.substr(i);
}

// A run of at most max bytes that are not white space; empty when none.
std::string_view take_word(std::string_view& s, std::size_t max) {
    std::size_t i = 0;
    while (i < s.size() && i < max && !is_c_space(s[i]) && s[i] != '\0') ++i;
    std::string_view word = s.substr(0, i);
    s.remove_prefix(i);
    return word;
}

// "% referto: whois -h HOST -p PORT QUERY": every part must be there.
std::optional<std::string> referto_referral(std::string_view line) {
    std::string_view s = line.substr(std::strlen("% referto:"));
    const std::string_view literals[] = {"whois", "-h"};
    for (std::string_view lit : literals) {
        s = skip_space(s);
        if (!s.starts_with(lit)) return std::nullopt;
        s.remove_prefix(lit.size());
    }
    s = skip_space(s);
    std::string_view host = take_word(s, 255);
    if (host.empty()) return std::nullopt;
    s = skip_space(s);
    if (!s.starts_with("-p")) return std::nullopt;
    s.remove_prefix(2);
    s = skip_space(s);
    std::string_view port = take_word(s, 15);
    if (port.empty()) return std::nullopt;
    s = skip_space(s);
    if (s.empty() || s.front() == '\r' || s.front() == '\n' || s.front() == '\0') return std::nullopt;
    // A bare IPv6 address gets brackets, so that the port stays apart.
    bool bare_ipv6 = host.find(':') != std::string_view::npos && host.front() != '[';
    std::string r;
    if (bare_ipv6) r += '[';
    r += host;
    if (bare_ipv6) r += ']';
    r += ':';
    r += port;
    return r;
}

// "ReferralServer: whois://host[:port][/...]" or the rwhois:// scheme.
std::optional<std::string> referralserver_referral(std::string_view line) {
    std::size_t at = line.find("rwhois://");
    std::size_t skip = 9;
    if (at == std::string_view::npos) {
        at = line.find("whois://");
        skip = 8;
    }
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view candidate = line.substr(at + skip);
    std::size_t end = candidate.find_first_of(std::string_view("/\r\n\0", 4));
    return std::string(candidate.substr(0, end));
}

} // namespace

bool names_a_host(std::string_view d) {
    // A first byte below 32 would read as a dispatch code, and control bytes
    // or blanks in a name are a server's text passed off as ours.
    for (char c : d) {
        auto b = static_cast<unsigned char>(c);
        if (b <= ' ' || b == 0x7f) return false;
    }
    if (d.empty()) return false;
    if (d.front() == '[') {
        std::size_t close = d.find(']');
        return close != std::string_view::npos && close > 1;
    }
    std::size_t colon = d.find(':');
    bool one_colon = colon != std::string_view::npos && d.find(':', colon + 1) == std::string_view::npos;
    return !(one_colon && colon == 0);
}

std::optional<std::string> find_referral(std::string_view line) {
    // Most lines carry no marker, and their first byte tells; only lines
    // with a marker are searched, and then only up to a NUL, as the markers
    // and host names are text.
    if (line.empty() || (line.front() != '%' && line.front() != 'R')) return std::nullopt;
    bool referto = line.starts_with("% referto:");
    if (!referto && !line.starts_with("ReferralServer:")) return std::nullopt;
    line = line.substr(0, line.find('\0'));
    std::optional<std::string> r = referto ? referto_referral(line) : referralserver_referral(line);
    if (r && !names_a_host(*r)) return std::nullopt;
    return r;
}

} // namespace whois
