#include "thin.h"

#include "base/errors.h"
#include "hide.h"
#include "relay.h"

namespace whois {

namespace {

// The registrar's server from a server line: after the dialect's colon,
// leading blanks skipped, up to the line end (or a blank, where that ends it).
std::string thin_value(const thin_dialect& d, std::string_view line) {
    line = line.substr(0, line.find('\0')); // the line is text up to a NUL
    std::size_t at = std::string_view::npos;
    for (int i = 0; i < d.value_colon; ++i) {
        at = line.find(':', at + 1); // npos + 1 wraps to 0 on the first pass
        if (at == std::string_view::npos) return {};
    }
    std::size_t from = at + 1;
    while (from < line.size() && line[from] == ' ') ++from;
    std::size_t to = line.find_first_of(d.blank_ends_value ? "\n\r " : "\n\r", from);
    return std::string(line.substr(from, to == std::string_view::npos ? to : to - from));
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
    if (port::sock_write(s, query.data(), query.size()) < 0) err_sys("write");

    port::LineReader reader(s, idle);
    char line[line_buffer_size];
    while (std::size_t n = port::sock_gets(line, sizeof line, reader)) {
        std::string_view text(line, n);
        thin_scan_line(scan, d, text); // also when the line is hidden
        if (hide_line(hide, text) == 0) port::out_write(text);
    }
    if (reader.timed_out) err_idle(idle);
    return scan.server;
}

} // namespace

void thin_scan_line(thin_scan& scan, const thin_dialect& d, std::string_view line) {
    if (scan.state == 0 && line.starts_with(d.record_start)) scan.state = 1;
    if (scan.state == 1 && line.starts_with(d.server_line)) {
        scan.server = thin_value(d, line);
        scan.state = 2;
    }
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
