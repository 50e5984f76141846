#include "thin.h"

#include <algorithm>

#include "base/errors.h"
#include "hide.h"
#include "relay.h"
#include "time_limits.h"

namespace whois {

namespace {

bool starts_with_any(std::string_view line, std::span<const std::string_view> markers) {
    for (std::string_view m : markers)
        if (line.starts_with(m)) return true;
    return false;
}

// The value of a server line: after the marker (which ends in the colon),
// leading blanks skipped, up to the line end (or a blank, where that ends
// it); trailing blanks are no part of a host name.
std::string_view thin_value(const thin_dialect& d, std::string_view marker, std::string_view line) {
    line = line.substr(0, line.find('\0')); // the line is text up to a NUL
    std::string_view v = line.substr(marker.size());
    v.remove_prefix(std::min(v.find_first_not_of(' '), v.size()));
    v = v.substr(0, v.find_first_of(d.blank_ends_value ? "\n\r " : "\n\r"));
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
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

// Asks the registry, shows its answer exactly as sent (line ends and all)
// and returns the registrar's server it names. A disclaimer left open at
// the end is no error here: only the server line matters.
std::optional<std::string> thin_query(const port::Socket& s, const thin_dialect& d, std::string_view object,
                                      std::chrono::milliseconds idle) {
    int hide = hide_discl;
    thin_scan scan;

    std::string query(d.query_prefix);
    query += object;
    query += "\r\n";
    // As in the relay: a registry that answers and closes before taking the
    // whole query has its answer shown before the failed send is reported.
    std::optional<std::string> send_error;
    if (port::sock_write(s, query.data(), query.size()) < 0) send_error = port::last_error_text();

    port::LineReader reader(s, idle, low_speed_rule());
    char line[line_buffer_size];
    while (std::size_t n = port::sock_gets(line, sizeof line, reader)) {
        std::string_view text(line, n);
        thin_scan_line(scan, d, text); // also when the line is hidden
        if (hide_line(hide, text) == 0) port::out_write(text);
    }
    if (send_error) err_quit("write: " + *send_error);
    check_answer_end(reader);
    return scan.server;
}

} // namespace

void thin_scan_line(thin_scan& scan, const thin_dialect& d, std::string_view line) {
    if (scan.state == 0 && starts_with_any(line, d.record_start)) scan.state = 1;
    if (scan.state != 1) return;
    for (std::string_view marker : d.server_line) {
        if (line.starts_with(marker)) {
            scan.server = registrar_host(thin_value(d, marker, line));
            scan.state = 2;
            return;
        }
    }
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

std::optional<std::string> query_crsnic(const port::Socket& s, std::string_view object,
                                        std::chrono::milliseconds idle) {
    return thin_query(s, crsnic_dialect, object, idle);
}

std::optional<std::string> query_pir(const port::Socket& s, std::string_view object,
                                     std::chrono::milliseconds idle) {
    return thin_query(s, pir_dialect, object, idle);
}

} // namespace whois
