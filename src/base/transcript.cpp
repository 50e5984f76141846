#include "transcript.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "port/port.h"

namespace whois {

namespace {

// The document keeps its members in the order written: host before answer.
using ordered = nlohmann::ordered_json;

// One port-43 server asked, as the bytes went.
struct Exchange {
    std::string host;
    std::uint16_t port = 0;
    std::string query;
    std::string answer;
};

// The whole document is written at the end, so what it keeps is bounded:
// no real lookup comes near this.
constexpr std::size_t max_kept = std::size_t{64} << 20;

struct Transcript {
    bool on = false;
    std::vector<Exchange> exchanges;
    ordered rdap = ordered::array();
    std::string messages;
    std::size_t kept = 0;
    bool overflowed = false; // more than max_kept came: the rest is not kept
};

Transcript& transcript() {
    static Transcript t;
    return t;
}

// Bytes before any connection (none are expected) still get an exchange.
Exchange& current() {
    Transcript& t = transcript();
    if (t.exchanges.empty()) t.exchanges.emplace_back();
    return t.exchanges.back();
}

void keep(std::string& into, std::string_view bytes) {
    Transcript& t = transcript();
    if (t.overflowed) return;
    t.kept += bytes.size();
    if (t.kept > max_kept) {
        t.overflowed = true;
        return;
    }
    into += bytes;
}

void on_sent(std::string_view bytes) { keep(current().query, bytes); }
void on_received(std::string_view bytes) { keep(current().answer, bytes); }
void on_shown(std::string_view text) { keep(transcript().messages, text); }
void on_finish() { port::out_write(transcript_document()); }

} // namespace

void transcript_start() {
    transcript().on = true;
    port::set_transcriber({on_sent, on_received, on_shown, on_finish});
}

bool transcript_on() { return transcript().on; }

Result<void> transcript_complete() {
    if (!transcript().overflowed) return {};
    return Failure{"The lookup is too large for --json: more than " + std::to_string(max_kept >> 20) +
                   " MiB of answers."};
}

void transcript_connected(std::string_view host, std::uint16_t port) {
    if (!transcript_on()) return;
    Exchange e;
    e.host = host;
    e.port = port;
    transcript().exchanges.push_back(std::move(e));
}

void transcript_rdap(std::string_view url, int status, std::string_view body) {
    if (!transcript_on()) return;
    // The answer's members stay in the server's order; an answer that is no
    // JSON (or not UTF-8) is kept as its text, written with U+FFFD.
    ordered answer = ordered::parse(body, nullptr, false);
    if (answer.is_discarded()) answer = std::string(body);
    transcript().rdap.push_back({{"url", url}, {"status", status}, {"answer", std::move(answer)}});
}

std::string transcript_document() {
    const Transcript& t = transcript();
    ordered servers = ordered::array();
    for (const Exchange& e : t.exchanges)
        servers.push_back({{"host", e.host}, {"port", e.port}, {"query", e.query}, {"answer", e.answer}});
    ordered doc = {{"servers", std::move(servers)}, {"rdap", t.rdap}, {"messages", t.messages}};
    // Bytes that are not UTF-8 are written as U+FFFD, as RDAP text shows them.
    return doc.dump(2, ' ', false, ordered::error_handler_t::replace) + "\n";
}

} // namespace whois
