/*
 * Picks the next server after one the program chose itself has gone, and writes the line on
 * standard error that names it. Roads::next records the first failure once, keeps the port-43
 * hosts already left, and asks IANA at most once: only after a table's server, and only for a
 * domain, address or AS number. After that, or instead of it, registrar_or_rdap gives at most one
 * RDAP road. That road is the registrar's record for a domain after a referred or thin-registry
 * server, otherwise the bootstrap's service. last_word then supplies the failure the lookup ends
 * with.
 */
#include "roads.h"

#include <algorithm>

#include "base/errors.h"
#include "iana_step.h"
#include "port/streams.h"
#include "port43/connect.h"
#include "route/rdap_service.h"
#include "base/verbose.h"
#include "selection/idn.h"
#include "selection/object.h"

namespace whois {

namespace {

// How a closed road is named: "whois.nic.google: host not found",
// "whois.nic.info answered only: TLD is not supported".
std::string closed_words(const Target& t, const Failure& f) {
    // A refused road is named by its own message alone, with its trailing full stops dropped so
    // that "; trying RDAP." can follow it.
    if (f.gone == Gone::refused) {
        std::string words = f.message;
        while (!words.empty() && words.back() == '.') words.pop_back();
        return words;
    }
    // Here an empty message marks a plain close and any other message a reset.
    if (f.gone == Gone::silent)
        return t.host + (f.message.empty() ? ": the connection closed before any answer"
                                           : ": the connection was reset before any answer");
    return t.host + ": " + as_clause(f);
}

// A domain's name in its ASCII form, the form RDAP asks by; nothing when it
// has none.
std::optional<std::string> ascii_name(const std::string& object) {
    IdnResult ascii = object_to_ascii(object);
    // A name with no ASCII form gives no RDAP road.
    if (!ascii.error.empty()) return std::nullopt;
    return std::move(ascii.ascii);
}

// IANA knows which registry holds a domain's TLD, an address or an AS
// number; of other objects (handles) nothing.
bool iana_may_know(const std::string& object) {
    ObjectKind kind = describe_object(object).kind;
    return kind == ObjectKind::domain || kind == ObjectKind::ipv4 || kind == ObjectKind::ipv6 ||
           kind == ObjectKind::autnum;
}

Target registrar_target(std::string why, std::string domain) {
    return Target{Protocol::rdap_registrar, std::move(why), std::nullopt,     Dialect::plain,
                  ChosenBy::thin_registry,  Notice::none,   std::move(domain)};
}

} // namespace

bool road_closed(const Target& t, const Failure& f) {
    // Only a failure that marks the server gone counts, and only when another_road_may_replace
    // lets this target be replaced.
    return f.gone != Gone::no && another_road_may_replace(t);
}

std::optional<Target> Roads::next(const Target& gone, const Failure& why, const std::string& object) {
    // The registrar's RDAP record after a registry's answer that named
    // none: the registry's answer stands.
    if (!first_ && gone.protocol != Protocol::port43) return std::nullopt;
    std::string words = closed_words(gone, why);
    // Its own message, or the line that names it (a silent server has none).
    if (!first_) first_ = Failure{why.message.empty() ? words + "." : why.message, 2, Gone::no};
    // Only port-43 hosts are kept, so that the server IANA names can be checked against them.
    if (gone.protocol == Protocol::port43) tried_.push_back(gone.host);
    // Example: the table's whois.nic.google fails with host not found, so the line reads
    // "whois.nic.google: host not found; asking IANA for another server.". If IANA names that host
    // again, it is in tried_ and the RDAP road follows.
    if (gone.chosen_by == ChosenBy::table && gone.protocol == Protocol::port43 && !iana_asked_ &&
        iana_may_know(object)) {
        iana_asked_ = true;
        port::err_write(words + "; asking IANA for another server.\n");
        std::optional<Target> other = iana_other_server(describe_object(object), gone.port);
        if (other && std::find(tried_.begin(), tried_.end(), other->host) == tried_.end()) {
            verbose("IANA names " + other->host + ".\n\n");
            return other;
        }
        verbose("IANA names no other server: trying RDAP.\n");
    } else if (gone.protocol == Protocol::port43) {
        bool registrar = gone.chosen_by == ChosenBy::referral || gone.chosen_by == ChosenBy::thin_registry;
        bool domain = describe_object(object).kind == ObjectKind::domain;
        port::err_write(words + (registrar && domain ? "; asking RDAP for the registrar's record.\n"
                                                     : "; trying RDAP.\n"));
    }
    // Also reached when IANA named nothing new, and, with no line written, for a road other than
    // port 43 that closed first.
    return registrar_or_rdap(gone, object);
}

std::optional<Target> Roads::registrar_or_rdap(const Target& gone, const std::string& object) {
    // At most one RDAP road per lookup, whichever branch reaches it.
    if (rdap_asked_) return std::nullopt;
    rdap_asked_ = true;
    std::optional<std::string> name = ascii_name(object);
    if (!name) return std::nullopt;
    bool registrar = gone.chosen_by == ChosenBy::referral || gone.chosen_by == ChosenBy::thin_registry;
    if (registrar && describe_object(object).kind == ObjectKind::domain)
        return registrar_target("\n\nThe registrar's whois server is gone: its RDAP record follows.\n\n",
                                *name);
    // A bootstrap failure is shown only in verbose mode, then treated as no known service.
    Result<std::optional<std::string>> base = rdap_service(*name);
    if (!base) verbose(base.failure().message + "\n");
    if (!base || !*base) {
        verbose("No RDAP service is known for this object.\n");
        return std::nullopt;
    }
    return Target{Protocol::rdap, std::move(**base), std::nullopt,    Dialect::plain,
                  gone.chosen_by, Notice::none,      std::move(*name)};
}

// With no road closed, the result is an empty message with status 0, for which finish writes
// nothing.
Failure Roads::last_word() const { return first_.value_or(Failure{{}, 0, Gone::no}); }

// Uses no Roads state, so it can follow a registry's answer directly.
std::optional<Target> unnamed_registrar_road(const std::string& object) {
    if (describe_object(object).kind != ObjectKind::domain) return std::nullopt;
    std::optional<std::string> name = ascii_name(object);
    if (!name) return std::nullopt;
    return registrar_target("\n\nNo whois server is named for the registrar: its RDAP record follows.\n\n",
                            *name);
}

} // namespace whois
