#include "iana_step.h"

#include "base/cache.h"
#include "base/errors.h"
#include "port/streams.h"
#include "route/iana.h"
#include "route/iana_cache.h"
#include "route/iana_question.h"
#include "route/rdap_service.h"
#include "base/verbose.h"
#include "selection/designator.h"
#include "selection/idn.h"
#include "selection/servers.h"

namespace whois {

namespace {

// How the messages name what IANA was asked about: ".xyz", or the object.
std::string subject(const IanaQuestion& q) { return q.tld.empty() ? q.query : "." + q.tld; }

void show_verdict(const IanaQuestion& q, const IanaAnswer& a, std::string_view from) {
    switch (a.verdict) {
    case IanaVerdict::server:
        verbose(std::string(from) + "IANA names " + a.server + " for " + subject(q) + ".\n\n");
        break;
    case IanaVerdict::no_server:
        verbose(std::string(from) + "IANA names no whois server for " + subject(q) + ".\n");
        break;
    case IanaVerdict::unknown:
        verbose(std::string(from) + "IANA knows no registry for " + subject(q) + ".\n");
        break;
    }
}

// IANA's answer: kept in the cache for a TLD while fresh, else asked
// anew; a stale one serves when IANA cannot be reached. `asking` says why
// IANA is asked, in verbose mode; `connect` bounds the connection to it.
Result<IanaAnswer>
answer_for(const IanaQuestion& q,
           std::string_view asking = "No table names a server for this object: asking IANA.\n",
           std::chrono::milliseconds connect = limits::connect_timeout) {
    std::int64_t now = cache_now();
    std::optional<CachedIanaAnswer> kept;
    if (!q.tld.empty()) kept = iana_cache_read(q.tld, now);
    if (kept && kept->fresh) {
        show_verdict(q, kept->answer, "From the cache: ");
        return kept->answer;
    }
    verbose(asking);
    verbose_query(servers::iana, q.query);
    Result<IanaAnswer> asked = ask_iana(q.query, connect);
    if (!asked) {
        const Failure& f = asked.failure();
        std::optional<IanaAnswer> stale =
            kept ? stale_stand_in(*kept, subject(q), as_clause(f), now) : std::nullopt;
        if (!stale)
            return Failure{"Cannot ask " + std::string(servers::iana) + " which registry holds " +
                               subject(q) + ": " + as_clause(f) + ".",
                           2, f.gone};
        show_verdict(q, *stale, "From the cache: ");
        return *stale;
    }
    show_verdict(q, *asked, "");
    if (!q.tld.empty()) iana_cache_write(q.tld, *asked, now);
    return asked;
}

// The registry has no port-43 server: RDAP when the bootstrap names a
// service for the object, else nothing.
Result<std::optional<Target>> rdap_instead(const IanaQuestion& q, const std::string& object) {
    IdnResult ascii = object_to_ascii(object);
    if (!ascii.error.empty()) return cannot_convert(object, ascii.error);
    Result<std::optional<std::string>> base = rdap_service(ascii.ascii);
    if (!base) return base.failure();
    if (!*base) return std::nullopt;
    port::out_write("The registry of " + subject(q) + " answers only over RDAP.\n");
    return std::optional<Target>(Target{Protocol::rdap, std::move(**base), std::nullopt, Dialect::plain,
                                        ChosenBy::iana, Notice::none, std::move(ascii.ascii)});
}

} // namespace

Result<Target> follow_iana(Target tables, const ObjectDescription& object, bool rdap_tried) {
    Result<std::optional<IanaQuestion>> q = iana_question_for(object, tables);
    if (!q) return q.failure();
    if (!*q) return tables;

    Result<IanaAnswer> a = answer_for(**q);
    if (!a) return a.failure();
    if (a->verdict == IanaVerdict::server) return target_of(a->server, tables.port, ChosenBy::iana);
    if (a->verdict == IanaVerdict::no_server) {
        if (!rdap_tried) {
            Result<std::optional<Target>> rdap = rdap_instead(**q, std::string(object.text));
            if (!rdap) return rdap.failure();
            if (*rdap) return std::move(**rdap);
        }
        // A TLD in the root zone without a whois server; for numbers the
        // message stays the one of an unknown network.
        if (!(*q)->tld.empty()) return target_of(desig_no_server, tables.port, ChosenBy::iana);
    }
    return tables;
}

std::optional<Target> iana_other_server(const ObjectDescription& object,
                                        const std::optional<std::string>& port) {
    Notice gave_up = object.kind == ObjectKind::domain ? Notice::unknown_kind : Notice::unknown_alloc;
    Result<std::optional<IanaQuestion>> q = iana_question_for(object, message_target(gave_up, {}));
    if (!q || !*q) return std::nullopt;
    Result<IanaAnswer> a =
        answer_for(**q, "Asking IANA for another server.\n", limits::iana_road_connect_timeout);
    if (!a) verbose(a.failure().message + "\n");
    if (!a || a->verdict != IanaVerdict::server) return std::nullopt;
    return target_of(a->server, port, ChosenBy::iana);
}

} // namespace whois
