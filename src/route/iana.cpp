#include "iana.h"

#include "base/errors.h"
#include "port43/connect.h"
#include "port/sockets.h"
#include "port43/referral.h"
#include "port43/relay.h"
#include "selection/servers.h"
#include "port43/thin.h"

#include "base/time_limits.h"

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

// Why the answer that came cannot be read as IANA's word, or nothing.
std::optional<Failure> answer_fault(const port::LineReader& reader, std::size_t total,
                                    const IanaRecordReader& record) {
    if (reader.failed) return system_failure("read", total == 0 ? Gone::silent : Gone::no);
    if (std::optional<Failure> cut = answer_cut(reader)) return cut;
    // Nothing at all is no record: a server that failed, not an answer
    // worth keeping for a day.
    if (total == 0) return Failure{"It sent no answer.", 2, Gone::silent};
    if (!record.is_record()) return Failure{"Its answer is no record of IANA's."};
    return std::nullopt;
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

Result<IanaAnswer> ask_iana(std::string_view query, std::chrono::milliseconds connect_timeout,
                            std::chrono::milliseconds idle) {
    Result<port::Socket> s = open_connection(std::string(servers::iana), std::nullopt, connect_timeout);
    if (!s) return s.failure();
    std::string line_out(query);
    line_out += "\r\n";
    if (port::sock_write(*s, line_out.data(), line_out.size()) < 0) return system_failure("write");

    IanaRecordReader record;
    port::LineReader reader(*s, idle, low_speed_rule());
    char line[line_buffer_size];
    std::size_t total = 0;
    while (std::size_t n = port::sock_gets(line, sizeof line, reader)) {
        total += n;
        if (total > iana_max_answer) return Failure{"Its answer is longer than any record of IANA's."};
        record.line(std::string_view(line, n));
    }
    if (std::optional<Failure> fault = answer_fault(reader, total, record)) return *fault;
    return record.answer();
}

} // namespace whois
