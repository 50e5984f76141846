#include "relay.h"

#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "hide.h"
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
    std::string r(host);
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

void err_idle(std::chrono::milliseconds idle) {
    std::string wait = idle.count() % 1000 == 0 ? std::to_string(idle.count() / 1000) + " seconds"
                                                : std::to_string(idle.count()) + " milliseconds";
    err_quit("Timed out: the server sent nothing for " + wait + ".");
}

std::optional<std::string> find_referral(std::string_view line) {
    // Most lines carry no marker, and their first byte tells; only lines
    // with a marker are searched, and then only up to a NUL, as the markers
    // and host names are text.
    if (line.empty() || (line.front() != '%' && line.front() != 'R')) return std::nullopt;
    bool referto = line.starts_with("% referto:");
    if (!referto && !line.starts_with("ReferralServer:")) return std::nullopt;
    line = line.substr(0, line.find('\0'));
    if (referto) return referto_referral(line);
    return referralserver_referral(line);
}

std::optional<std::string> do_query(const port::Socket& s, std::string_view query,
                                    std::chrono::milliseconds idle) {
    int hide = hide_discl;
    std::optional<std::string> referral;

    if (port::sock_write(s, query.data(), query.size()) < 0) err_sys("write");

    port::LineReader reader(s, idle);
    char line[line_buffer_size];
    for (;;) {
        std::size_t n = port::sock_gets(line, sizeof line, reader);
        if (n == 0) break;
        std::string_view text(line, n);
        if (!referral) referral = find_referral(text);
        if (hide_line(hide, text) != 0) continue;
        // Drop the line end (LF or CR LF, or a CR that ends a piece); every
        // other byte of the line is shown as received. The LF that ends the
        // shown line goes in its place, so each line is one write.
        if (n > 0 && line[n - 1] == '\n') --n;
        if (n > 0 && line[n - 1] == '\r') --n;
        line[n] = '\n';
        port::out_write(std::string_view(line, n + 1));
    }

    if (reader.timed_out) err_idle(idle);
    if (hide >= 0)
        err_quit("Catastrophic error: disclaimer text has been changed.\nPlease upgrade this program.\n");
    return referral;
}

} // namespace whois
