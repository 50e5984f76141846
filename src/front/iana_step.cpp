#include "iana_step.h"

#include "base/cache.h"
#include "base/errors.h"
#include "port/port.h"
#include "query/iana.h"
#include "query/iana_cache.h"
#include "query/iana_question.h"
#include "query/rdap.h"
#include "query/settings.h"
#include "selection/designator.h"
#include "selection/idn.h"
#include "selection/servers.h"

namespace whois {

namespace {

void verbose(const std::string& text) {
    if (verbose_mode != 0) port::out_write(text);
}

// A name with no ASCII form ends the run like a fatal error, but by
// returning its status, as the run does for --idn.
int cannot_convert(const std::string& name, const std::string& reason) {
    port::err_write("Cannot convert " + name + " to an ASCII domain name: " + reason + ".\n");
    return 2;
}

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
// anew; a stale one serves when IANA cannot be reached. Nothing when IANA
// cannot be asked and no answer is kept; problem then says why.
// `asking` says why IANA is asked, in verbose mode.
std::optional<IanaAnswer> answer_or_problem(const IanaQuestion& q, std::string_view asking,
                                            std::string& problem) {
    std::int64_t now = cache_now();
    std::optional<CachedIanaAnswer> kept;
    if (!q.tld.empty()) kept = iana_cache_read(q.tld, now);
    if (kept && kept->fresh) {
        show_verdict(q, kept->answer, "From the cache: ");
        return kept->answer;
    }
    verbose(std::string(asking));
    verbose("Using server " + std::string(servers::iana) + ".\nQuery string: \"" + q.query + "\"\n\n");
    std::string error;
    std::optional<IanaAnswer> asked = ask_iana(q.query, error);
    if (!asked) {
        if (!kept) {
            problem = "Cannot ask " + std::string(servers::iana) + " which registry holds " + subject(q) +
                      ": " + error + ".";
            return std::nullopt;
        }
        verbose("IANA cannot be asked (" + error + "): using its answer kept in the cache.\n");
        show_verdict(q, kept->answer, "From the cache: ");
        return kept->answer;
    }
    show_verdict(q, *asked, "");
    if (!q.tld.empty()) iana_cache_write(q.tld, *asked, now);
    return *asked;
}

// The same, ending the run when IANA cannot be asked.
IanaAnswer answer_for(const IanaQuestion& q) {
    std::string problem;
    if (std::optional<IanaAnswer> a =
            answer_or_problem(q, "No table names a server for this object: asking IANA.\n", problem))
        return *a;
    err_quit(problem);
}

// The registry has no port-43 server: RDAP when the bootstrap names a
// service for the object. The status of the lookup, or nothing.
std::optional<int> rdap_instead(const IanaQuestion& q, const std::string& object) {
    IdnResult ascii = object_to_ascii(object);
    if (!ascii.error.empty()) return cannot_convert(object, ascii.error);
    std::optional<std::string> base = rdap_service(ascii.ascii);
    if (!base) return std::nullopt;
    port::out_write("The registry of " + subject(q) + " answers only over RDAP.\n");
    RdapOutcome outcome = rdap_lookup(ascii.ascii, base, false);
    if (outcome.use_port43) return std::nullopt;
    return outcome.status;
}

} // namespace

std::optional<int> follow_iana(std::string& designator, const ObjectDescription& object, bool rdap_tried) {
    std::optional<IanaQuestion> q = iana_question_for(object, designator);
    if (!q) return std::nullopt;
    if (!q->error.empty()) return cannot_convert(q->tld, q->error);

    IanaAnswer a = answer_for(*q);
    if (a.verdict == IanaVerdict::server) {
        designator = a.server;
    } else if (a.verdict == IanaVerdict::no_server) {
        if (!rdap_tried) {
            if (std::optional<int> status = rdap_instead(*q, std::string(object.text))) return status;
        }
        // A TLD in the root zone without a whois server; for numbers the
        // message stays the one of an unknown network.
        if (!q->tld.empty()) designator = desig_no_server;
    }
    return std::nullopt;
}

std::optional<std::string> iana_server_for(const ObjectDescription& object) {
    bool domain = object.kind == ObjectKind::domain;
    std::optional<IanaQuestion> q =
        iana_question_for(object, domain ? desig_unknown_kind : desig_unknown_alloc);
    if (!q || !q->error.empty()) return std::nullopt;
    std::string problem;
    std::optional<IanaAnswer> a = answer_or_problem(*q, "Asking IANA for another server.\n", problem);
    if (!a) {
        verbose(problem + "\n");
        return std::nullopt;
    }
    if (a->verdict != IanaVerdict::server) return std::nullopt;
    return a->server;
}

} // namespace whois
