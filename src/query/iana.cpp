#include "iana.h"

#include "base/errors.h"
#include "connect.h"
#include "port/port.h"
#include "relay.h"
#include "selection/servers.h"
#include "thin.h"

namespace whois {

namespace {

// The value after a field name such as "refer:", without the blanks around
// it and the line end, when the line is that field.
std::optional<std::string_view> field_value(std::string_view line, std::string_view name) {
    if (!line.starts_with(name)) return std::nullopt;
    std::string_view v = line.substr(name.size());
    v = v.substr(0, v.find_first_of(std::string_view("\r\n\0", 3)));
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

} // namespace

void iana_record_reader::line(std::string_view text) {
    if (text.starts_with("% This query returned 0 objects")) no_objects_ = true;
    if (std::optional<std::string_view> v = field_value(text, "refer:"); v && !refer_) {
        refer_ = registrar_host(*v).value_or(std::string());
    }
    if (std::optional<std::string_view> v = field_value(text, "whois:")) {
        whois_line_ = true;
        if (!whois_ || whois_->empty()) whois_ = registrar_host(*v).value_or(std::string());
    }
}

iana_answer iana_record_reader::answer() const {
    for (const std::optional<std::string>& named : {refer_, whois_}) {
        if (named && !named->empty()) return {iana_verdict::server, *named};
    }
    if (no_objects_ || !whois_line_) return {iana_verdict::unknown, {}};
    return {iana_verdict::no_server, {}};
}

std::optional<iana_answer> ask_iana(std::string_view query, std::string& error,
                                    std::chrono::milliseconds connect_timeout,
                                    std::chrono::milliseconds idle) {
    port::Socket s = try_connect(std::string(servers::iana), 43, connect_timeout, error);
    if (!s.valid()) return std::nullopt;
    std::string line_out(query);
    line_out += "\r\n";
    if (port::sock_write(s, line_out.data(), line_out.size()) < 0) {
        error = "write: " + port::last_error_text();
        return std::nullopt;
    }

    iana_record_reader record;
    port::LineReader reader(s, idle);
    char line[line_buffer_size];
    std::size_t total = 0;
    while (std::size_t n = port::sock_gets(line, sizeof line, reader)) {
        total += n;
        if (total > iana_max_answer) {
            error = "its answer is longer than any record of IANA's";
            return std::nullopt;
        }
        record.line(std::string_view(line, n));
    }
    if (reader.failed) {
        error = "read: " + port::last_error_text();
        return std::nullopt;
    }
    if (reader.timed_out) {
        error = "it sent nothing for " + duration_text(idle);
        return std::nullopt;
    }
    // Nothing at all is no record: a server that failed, not an answer
    // worth keeping for a day.
    if (total == 0) {
        error = "it sent no answer";
        return std::nullopt;
    }
    return record.answer();
}

} // namespace whois
