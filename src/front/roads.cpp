#include "roads.h"

#include <algorithm>
#include <vector>

#include "iana_step.h"
#include "port/port.h"
#include "query/dispatch.h"
#include "query/rdap.h"
#include "query/settings.h"
#include "selection/idn.h"

namespace whois {

namespace {

void verbose(const std::string& text) {
    if (verbose_mode != 0) port::out_write(text);
}

// "whois.nic.google: host not found; trying RDAP."
void say_left(const GoneServer& g, std::string_view next) {
    port::err_write(g.server + g.why + "; " + std::string(next) + ".\n");
}

// The object's record over RDAP from the service the bootstrap names. The
// status, or nothing when no service is known (or the bootstrap files
// cannot be had).
std::optional<int> rdap_road(const std::string& text) {
    IdnResult ascii = object_to_ascii(text);
    if (!ascii.error.empty()) return std::nullopt;
    std::string problem;
    std::optional<std::string> base = rdap_service_quietly(ascii.ascii, problem);
    if (!base) {
        verbose((problem.empty() ? "No RDAP service is known for this object." : problem) + "\n");
        return std::nullopt;
    }
    RdapOutcome outcome = rdap_lookup(ascii.ascii, base, false);
    if (outcome.use_port43) return std::nullopt;
    return outcome.status;
}

// The registrar's record over RDAP after a registry's answer, introduced by
// `why`. False when there is none to show (verbose says why).
bool registrar_road(const std::string& text, std::string_view why) {
    IdnResult ascii = object_to_ascii(text);
    if (!ascii.error.empty()) return false;
    std::string problem;
    if (rdap_show_registrar(ascii.ascii, why, problem)) return true;
    verbose("No registrar's record over RDAP: " + problem + "\n");
    return false;
}

// The server IANA names, when the one the tables named is gone. The lookup's
// end there, or nothing when IANA names no other server.
std::optional<LookupEnd> iana_road(const RoadsLookup& l, const std::vector<std::string>& tried) {
    std::optional<std::string> other = iana_server_for(*l.object);
    if (!other || std::find(tried.begin(), tried.end(), *other) != tried.end()) {
        verbose("IANA names no other server: trying RDAP.\n");
        return std::nullopt;
    }
    verbose("IANA names " + *other + ".\n\n");
    return handle_query_roads(*other, l.port, l.text, l.flags, true);
}

} // namespace

int lookup_by_roads(const RoadsLookup& l) {
    LookupEnd end = handle_query_roads(l.designator, l.port, l.text, l.flags, true);
    if (end.registrar_unnamed && l.object->kind == ObjectKind::domain)
        registrar_road(l.text,
                       "\n\nNo whois server is named for the registrar: its RDAP record follows.\n\n");
    if (!end.gone) return end.status;

    const GoneServer first = *end.gone;
    std::vector<std::string> tried{first.server};
    bool domain = l.object->kind == ObjectKind::domain;
    if (first.stage == RoadStage::first && !l.iana_chose) {
        say_left(first, "asking IANA for another server");
        std::optional<LookupEnd> other = iana_road(l, tried);
        if (other && !other->gone) return other->status;
        if (other) say_left(*other->gone, "trying RDAP");
    } else if (first.stage != RoadStage::first && domain) {
        say_left(first, "asking RDAP for the registrar's record");
        if (registrar_road(l.text, "\n\nThe registrar's whois server is gone: its RDAP record follows.\n\n"))
            return 0;
    } else {
        say_left(first, "trying RDAP");
    }
    if (!l.rdap_tried && (first.stage == RoadStage::first || !domain)) {
        if (std::optional<int> status = rdap_road(l.text)) return *status;
    }
    port::err_write(first.server + first.why + ".\n");
    return 2;
}

} // namespace whois
