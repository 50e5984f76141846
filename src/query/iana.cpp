#include "iana.h"

#include "base/errors.h"
#include "connect.h"
#include "port/port.h"
#include "referral.h"
#include "relay.h"
#include "selection/servers.h"
#include "thin.h"

#include "time_limits.h"

namespace whois {

namespace {

// The first line of each kind of object IANA keeps a record of: a TLD, an
// AS block, an IPv4 or an IPv6 network.
constexpr std::string_view object_keys[] = {"domain:", "as-block:", "inetnum:", "inet6num:"};

bool is_object_line(std::string_view text) {
    for (std::string_view key : object_keys)
        if (text.starts_with(key)) return true;
    return false;
}

// Why the answer that came cannot be read as IANA's word, or "".
std::string answer_fault(const port::LineReader& reader, std::size_t total, const IanaRecordReader& record) {
    if (reader.failed) return "read: " + port::last_error_text();
    if (reader.timed_out) return "it sent nothing for " + duration_text(reader.idle_timeout);
    if (reader.too_slow) return port::too_slow_text(reader.speed.rule());
    // Nothing at all is no record: a server that failed, not an answer
    // worth keeping for a day.
    if (total == 0) return "it sent no answer";
    if (!record.is_record()) return "its answer is no record of IANA's";
    return {};
}

} // namespace

void IanaRecordReader::line(std::string_view text) {
    if (text.starts_with("% This query returned 0 objects")) no_objects_ = true;
    if (is_object_line(text)) object_line_ = true;
    const ServerLineForm* form = server_line_form_of(FormFamily::iana_record, text);
    if (form == nullptr) return;
    // The first refer line counts; of the whois lines, the first that
    // names a host.
    std::string host = server_line_value(*form, text).value_or(std::string());
    if (form->marker == iana_refer_marker) {
        if (!refer_) refer_ = std::move(host);
    } else {
        whois_line_ = true;
        if (!whois_ || whois_->empty()) whois_ = std::move(host);
    }
}

IanaAnswer IanaRecordReader::answer() const {
    for (const std::optional<std::string>& named : {refer_, whois_}) {
        if (named && !named->empty()) return {IanaVerdict::server, *named};
    }
    if (no_objects_ || !whois_line_) return {IanaVerdict::unknown, {}};
    return {IanaVerdict::no_server, {}};
}

std::optional<IanaAnswer> ask_iana(std::string_view query, std::string& error,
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

    IanaRecordReader record;
    port::LineReader reader(s, idle, low_speed_rule());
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
    error = answer_fault(reader, total, record);
    if (!error.empty()) return std::nullopt;
    return record.answer();
}

} // namespace whois
