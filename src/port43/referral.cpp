#include "referral.h"

#include <algorithm>

#include "base/format_chars.h"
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
std::optional<std::string> referto_referral(std::string_view s) {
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
std::optional<std::string> referralserver_referral(std::string_view rest) {
    std::size_t at = rest.find("rwhois://");
    std::size_t skip = 9;
    if (at == std::string_view::npos) {
        at = rest.find("whois://");
        skip = 8;
    }
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view candidate = rest.substr(at + skip);
    std::size_t end = candidate.find_first_of(std::string_view("/\r\n\0", 4));
    return std::string(candidate.substr(0, end));
}

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

bool is_label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Two or more dot-separated labels of letters, digits, hyphens and
// underscores: a server name as registries write it. Words such as
// "not defined" or "N/A" fail, and so does anything with a port.
bool is_host_name(std::string_view h) {
    if (h.empty() || h.size() > 253) return false;
    std::size_t labels = 0;
    for (std::size_t from = 0;;) {
        std::size_t dot = std::min(h.find('.', from), h.size());
        std::string_view label = h.substr(from, dot - from);
        if (label.empty() || label.size() > 63) return false;
        for (char c : label)
            if (!is_label_char(c)) return false;
        ++labels;
        if (dot == h.size()) break;
        from = dot + 1;
    }
    return labels >= 2;
}

// A registrar's server value: leading blanks skipped, up to the line end or
// the first of `ends`; trailing blanks are no part of a host name.
std::optional<std::string> registrar_value(std::string_view rest, std::string_view ends) {
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    rest = rest.substr(0, rest.find_first_of(ends));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    return registrar_host(rest);
}

// The "=" registries end the value at a blank.
std::optional<std::string> registrar_to_blank(std::string_view rest) {
    return registrar_value(rest, "\n\r ");
}

// The "FULL " registry's value runs to the line end, blanks and all.
std::optional<std::string> registrar_to_line_end(std::string_view rest) {
    return registrar_value(rest, "\n\r");
}

// An IANA record field's value: the host between the blanks around it, up
// to the line end.
std::optional<std::string> iana_field_host(std::string_view rest) {
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    return registrar_host(rest);
}

// A new form is one row here, plus its test rows.
constexpr ServerLineForm forms[] = {
    {FormFamily::referral, "% referto:", referto_referral},
    {FormFamily::referral, "ReferralServer:", referralserver_referral},
    // The "=" registries' record of before, then of today.
    {FormFamily::thin_equals, "   Whois Server:", registrar_to_blank},
    {FormFamily::thin_equals, "   Registrar WHOIS Server:", registrar_to_blank},
    // The "FULL " registry, in the order its answers have used them.
    {FormFamily::thin_full, "Registrant Street1:Whois Server:", registrar_to_line_end},
    {FormFamily::thin_full, "Registrar WHOIS Server:", registrar_to_line_end},
    {FormFamily::thin_full, "WHOIS Server:", registrar_to_line_end},
    // IANA's record: the registry's server, then its port-43 service.
    {FormFamily::iana_record, iana_refer_marker, iana_field_host},
    {FormFamily::iana_record, iana_whois_marker, iana_field_host},
};

constexpr std::array<bool, 256> first_bytes_of(FormFamily family) {
    std::array<bool, 256> bytes{};
    for (const ServerLineForm& f : forms)
        if (f.family == family) bytes[static_cast<unsigned char>(f.marker.front())] = true;
    return bytes;
}

} // namespace

constinit const std::span<const ServerLineForm> server_line_forms{forms};
constinit const std::array<bool, 256> referral_first_bytes = first_bytes_of(FormFamily::referral);

const ServerLineForm* server_line_form_of(FormFamily family, std::string_view line) {
    for (const ServerLineForm& f : forms)
        if (f.family == family && line.starts_with(f.marker)) return &f;
    return nullptr;
}

std::optional<std::string> server_line_value(const ServerLineForm& form, std::string_view line) {
    std::string_view rest = line.substr(form.marker.size());
    return form.parse(rest.substr(0, rest.find('\0')));
}

bool names_a_host(std::string_view d) {
    // A first byte below 32 would read as a dispatch code, and control bytes
    // or blanks in a name are a server's text passed off as ours. A C1
    // control comes as C2 80 to C2 9F in UTF-8, which terminals obey too.
    for (std::size_t i = 0; i < d.size(); ++i) {
        auto b = static_cast<unsigned char>(d[i]);
        if (b <= ' ' || b == 0x7f) return false;
        if (b == c1_lead && i + 1 < d.size() && is_c1_tail(static_cast<unsigned char>(d[i + 1])))
            return false;
    }
    // An invisible format character (a bidirectional override, say) would
    // make the name shown differ from the name followed.
    if (d.empty() || holds_format_char(d)) return false;
    if (d.front() == '[') {
        std::size_t close = d.find(']');
        return close != std::string_view::npos && close > 1;
    }
    std::size_t colon = d.find(':');
    bool one_colon = colon != std::string_view::npos && d.find(':', colon + 1) == std::string_view::npos;
    return !(one_colon && colon == 0);
}

std::optional<std::string> find_referral(std::string_view line) {
    // Most lines carry no marker, and their first byte tells.
    if (!may_be_referral(line)) return std::nullopt;
    const ServerLineForm* form = server_line_form_of(FormFamily::referral, line);
    if (form == nullptr) return std::nullopt;
    std::optional<std::string> r = server_line_value(*form, line);
    if (r && !names_a_host(*r)) return std::nullopt;
    return r;
}

std::optional<std::string> registrar_host(std::string_view value) {
    // A URL gives its host: the scheme goes, and so do a port and a path.
    std::size_t scheme = value.find("://");
    if (scheme != std::string_view::npos && scheme > 0 &&
        std::all_of(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(scheme), is_scheme_char)) {
        value.remove_prefix(scheme + 3);
        value = value.substr(0, value.find_first_of(":/?#"));
    }
    while (!value.empty() && value.back() == '/') value.remove_suffix(1);
    if (!value.empty() && value.back() == '.') value.remove_suffix(1); // the root of a full name
    if (!is_host_name(value)) return std::nullopt;
    return std::string(value);
}

} // namespace whois
