#include "lookup.h"

#include "iana_step.h"
#include "port/sockets.h"
#include "port/streams.h"
#include "port43/connect.h"
#include "roads.h"
#include "port43/dispatch.h"
#include "rdap/rdap.h"
#include "rdap/rdap_object.h"
#include "route/rdap_service.h"
#include "base/referral_chain.h"
#include "port43/thin.h"
#include "selection/classifier.h"
#include "selection/servers.h"
#include "selection/tunnel.h"

namespace whois {

namespace {

// Where to ask about an object: the tables, and IANA where they give up.
Result<Target> where_to_ask(const std::string& object, const std::optional<std::string>& port,
                            bool rdap_tried) {
    // Read once: the tables and the IANA step go by the same description.
    const ObjectDescription described = describe_object(object);
    return follow_iana(table_target(described, port), described, rdap_tried);
}

// The first server: the one named with -h; else the RIPE NCC's for an
// empty object (as joined, before normalisation: "." is no empty object);
// else where the tables and IANA send the object.
Result<Target> first_target(const LookupRequest& r) {
    if (r.server) return target_of(*r.server, r.port, ChosenBy::user);
    if (r.empty_object) return target_of(servers::ripe, r.port, ChosenBy::table);
    return where_to_ask(r.object, r.port, r.rdap);
}

// A 6to4 or Teredo address is looked up by its IPv4 endpoint, from here
// on and in every referral, and asked about as if typed alone.
Result<Target> tunnel_endpoint(const Target& t, LookupRequest& r) {
    bool sixto4 = t.dialect == Dialect::tunnel_6to4;
    r.object = sixto4 ? convert_6to4(r.object) : convert_teredo(r.object);
    port::out_write("\nQuerying for the IPv4 endpoint " + r.object + " of a " + (sixto4 ? "6to4" : "Teredo") +
                    " IPv6 address.\n\n");
    return where_to_ask(r.object, t.port, r.rdap);
}

// Over RDAP: the base URL is the server given, else the bootstrap's.
Outcome ask_rdap(std::string_view object, const std::optional<std::string>& server, bool json_output,
                 std::string_view unused_options) {
    Result<std::string> base = rdap_base(object, server);
    if (!base) return base.failure();
    return rdap_lookup(object, *base, json_output, unused_options);
}

// A domain's registrar over RDAP, at the service the bootstrap names for
// the registry (asked only for a domain).
Outcome ask_rdap_registrar(std::string_view domain, std::string_view why) {
    Result<std::optional<std::string>> base = std::nullopt;
    if (rdap_classify(domain).kind == RdapKind::domain) base = rdap_service(domain);
    return rdap_registrar_lookup(domain, why, base);
}

// Asks the target in its protocol and dialect.
Outcome ask(const Target& t, const LookupRequest& r) {
    switch (t.protocol) {
    case Protocol::message:
        port::out_write(t.text);
        return Answer{};
    case Protocol::rdap:
        return ask_rdap(t.text, t.host, false, r.options_rdap_ignores);
    case Protocol::rdap_registrar:
        return ask_rdap_registrar(t.text, t.host);
    case Protocol::port43:
        break;
    }
    if (is_thin_registry(t.dialect)) return ask_thin_registry(t, r.object);
    return ask_server(t, r.object, r.flags);
}

// Where an answer leads: a thin registry's registrar (asked on the port
// given for the lookup, its name used unchanged and unannounced), or a
// referral (announced and counted). A lookup that began at a server the
// user chose stays the user's: its referrals take no other road either.
Result<Target> next_target(const Target& t, const std::string& next, ReferralChain& referrals) {
    if (is_thin_registry(t.dialect)) return server_target(next, t.port, ChosenBy::thin_registry);
    if (Result<void> followed = referrals.follow(next); !followed) return followed.failure();
    bool users = t.chosen_by == ChosenBy::user || t.chosen_by == ChosenBy::whois_server;
    return target_of(next, std::nullopt, users ? t.chosen_by : ChosenBy::referral);
}

// The lookup from its first target to the answer that leads no further.
// A failed step ends it; a step whose server was gone (failure().gone) is
// where another road for the same question would be tried, chosen by why
// it was gone and by who chose the target (Target::chosen_by).
Outcome follow_roads(LookupRequest& r) {
    Result<Target> t = first_target(r);
    ReferralChain referrals;
    Roads roads;
    for (;;) {
        if (!t) return t.failure();
        if (is_tunnel(t->dialect)) {
            t = tunnel_endpoint(*t, r);
            continue;
        }
        Outcome answered = ask(*t, r);
        if (!answered && road_closed(*t, answered.failure())) {
            std::optional<Target> road = roads.next(*t, answered.failure(), r.object);
            if (!road) return roads.last_word();
            t = std::move(*road);
            continue;
        }
        if (answered && answered->registrar_unnamed && another_road_may_replace(*t)) {
            if (std::optional<Target> road = unnamed_registrar_road(r.object)) {
                t = std::move(*road);
                continue;
            }
        }
        if (!answered || !answered->next) return answered;
        t = next_target(*t, *answered->next, referrals);
    }
}

} // namespace

Outcome look_up(LookupRequest& r) {
    if (r.rdap) {
        Outcome over_rdap = ask_rdap(r.rdap_name, r.server, r.json_output, r.options_rdap_ignores);
        if (over_rdap || over_rdap.failure().gone != Gone::no_service) return over_rdap;
    }
    port::sock_startup();
    Outcome o = follow_roads(r);
    port::sock_cleanup();
    return o;
}

} // namespace whois
