#include "thin.h"

#include "connect.h"
#include "relay.h"
#include "base/verbose.h"
#include "port/sockets.h"
#include "base/bounds.h"

namespace whois {

namespace {

bool starts_with_any(std::string_view line, std::span<const std::string_view> markers) {
    for (std::string_view m : markers)
        if (line.starts_with(m)) return true;
    return false;
}

// The scan of a registry's answer, as the relay's observer of its lines
// (hidden ones too: only the server line matters).
class RegistrarFinder final : public LineObserver {
public:
    explicit RegistrarFinder(const ThinDialect& d) : dialect_(d) {}
    void line(std::string_view piece) override { thin_scan_line(scan_, dialect_, piece); }
    const ThinScan& scan() const { return scan_; }

private:
    const ThinDialect& dialect_;
    ThinScan scan_;
};

std::string thin_query_line(const ThinDialect& d, std::string_view object) {
    return std::string(d.query_prefix) + std::string(object);
}

// Asks the registry and shows its answer exactly as sent (line ends and
// all). A disclaimer left open at the end is no error here.
Result<ThinScan> thin_query(const port::Socket& s, const ThinDialect& d, std::string_view object,
                            std::chrono::milliseconds idle, std::string_view judged_server = {}) {
    RegistrarFinder finder(d);
    RelayState st;
    st.judged_server = judged_server;
    st.observer = &finder;
    st.form = LineForm::exact;
    Result<void> relayed = relay_answer(s, thin_query_line(d, object) + "\r\n", st, idle);
    if (!relayed) return relayed.failure();
    return finder.scan();
}

// The registrar's server of a thin answer's scan.
Result<std::optional<std::string>> server_of(Result<ThinScan> scan) {
    if (!scan) return scan.failure();
    return std::move(scan->server);
}

} // namespace

void thin_scan_line(ThinScan& scan, const ThinDialect& d, std::string_view line) {
    if (scan.state == ThinScanState::seeking_record && starts_with_any(line, d.record_start))
        scan.state = ThinScanState::in_record;
    if (scan.state != ThinScanState::in_record) return;
    if (const ServerLineForm* form = server_line_form_of(d.servers, line)) {
        scan.server = server_line_value(*form, line);
        scan.state = ThinScanState::server_found;
    }
}

Result<std::optional<std::string>> query_equals(const port::Socket& s, std::string_view object,
                                                std::chrono::milliseconds idle) {
    return server_of(thin_query(s, equals_dialect, object, idle));
}

Result<std::optional<std::string>> query_full(const port::Socket& s, std::string_view object,
                                              std::chrono::milliseconds idle) {
    return server_of(thin_query(s, full_dialect, object, idle));
}

Outcome ask_thin_registry(const Target& t, std::string_view object) {
    const ThinDialect& d = t.dialect == Dialect::thin_org ? full_dialect : equals_dialect;
    // Shown before the attempt, so that it names the registry that failed.
    verbose_query(t.host, thin_query_line(d, object));
    Result<port::Socket> s = open_connection(t.host, std::nullopt, connect_limit(t)); // always port 43
    if (!s) return s.failure();
    std::string_view judged = another_road_may_replace(t) ? std::string_view(t.host) : std::string_view();
    Result<ThinScan> scan = thin_query(*s, d, object, limits::idle_timeout, judged);
    if (!scan) return scan.failure();
    // A record whose server line is missing or names no host: the
    // registrar has no port-43 server.
    bool unnamed = scan->state != ThinScanState::seeking_record && !scan->server;
    return Answer{0, std::move(scan->server), unnamed};
}

} // namespace whois
