#include "thin.h"

#include "base/errors.h"
#include "hide.h"
#include "relay.h"
#include "time_limits.h"
#include "transcript.h"

namespace whois {

namespace {

bool starts_with_any(std::string_view line, std::span<const std::string_view> markers) {
    for (std::string_view m : markers)
        if (line.starts_with(m)) return true;
    return false;
}

// Asks the registry, shows its answer exactly as sent (line ends and all)
// and returns the registrar's server it names. A disclaimer left open at
// the end is no error here: only the server line matters.
std::optional<std::string> thin_query(const port::Socket& s, const ThinDialect& d, std::string_view object,
                                      std::chrono::milliseconds idle) {
    int hide = initial_hide_state;
    ThinScan scan;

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
        if (hide_line(hide, text) == 0 && !transcript_on()) port::out_write(text);
    }
    if (send_error) err_quit("write: " + *send_error);
    check_answer_end(reader);
    return scan.server;
}

} // namespace

void thin_scan_line(ThinScan& scan, const ThinDialect& d, std::string_view line) {
    if (scan.state == 0 && starts_with_any(line, d.record_start)) scan.state = 1;
    if (scan.state != 1) return;
    if (const ServerLineForm* form = server_line_form_of(d.servers, line)) {
        scan.server = server_line_value(*form, line);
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
