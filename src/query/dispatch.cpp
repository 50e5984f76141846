#include "dispatch.h"

#include <algorithm>

#include "base/errors.h"
#include "connect.h"
#include "port/port.h"
#include "referral_chain.h"
#include "relay.h"
#include "selection/classifier.h"
#include "selection/designator.h"
#include "selection/servers.h"
#include "selection/tunnel.h"
#include "settings.h"
#include "thin.h"

namespace whois {

namespace {

constexpr std::string_view ripe_server_list[] = {
    servers::ripe,    servers::apnic,     servers::afrinic, servers::arin_rr, servers::sixbone, servers::radb,
    servers::telstra, servers::level3_rr, servers::ntt_rr,  servers::fr,      servers::restena, servers::ru,
    servers::si,      servers::ug,        servers::ir,      servers::ck,
};

} // namespace

constinit const std::span<const std::string_view> ripe_servers{ripe_server_list};

bool is_ripe_server(std::string_view server) {
    return std::find(ripe_servers.begin(), ripe_servers.end(), server) != ripe_servers.end();
}

std::string format_query(std::string_view server, std::string_view flags, std::string_view object) {
    std::string q;
    bool ripe = is_ripe_server(server);
    if (ripe) {
        q += "-V ";
        q += client_tag;
        q += ' ';
    }
    if (!flags.empty()) {
        if (!ripe && server != servers::core)
            port::out_write("Warning: RIPE flags used with a traditional server.\n");
        q += flags;
    }
    if (!ripe) {
        bool as_object = object.size() >= 3 && (object[0] == 'A' || object[0] == 'a') &&
                         (object[1] == 'S' || object[1] == 's') && isasciidigit(object[2]);
        if ((server == servers::milnic || server == servers::jpnic) && as_object) {
            return "AS " + std::string(object.substr(2));
        }
        if (server == servers::jpnic || server == servers::jprs) {
            std::optional<std::string> lang = port::get_env("LANG");
            if (!lang || lang->compare(0, 2, "ja") != 0) return std::string(object) + "/e";
        } else if (server == servers::arin) {
            std::size_t slash = object.rfind('/');
            if (slash != std::string_view::npos) {
                q += object.substr(0, slash);
                return q;
            }
        }
    }
    q += object;
    return q;
}

namespace {

void message_line(std::string_view text) {
    port::out_write(text);
    port::out_write("\n");
}

// The codes that end the lookup with a message. The codes whose designator
// carries text of its own (designator_carries_text) show it after the fixed
// line, if any.
struct CodeMessage {
    unsigned char code;
    std::string_view text;
};

constexpr CodeMessage code_messages[] = {
    {DESIG_WEB_ONLY, "This TLD has no whois server, but you can access the whois database at"},
    {DESIG_MESSAGE, ""},
    {DESIG_NO_SERVER, "This TLD has no whois server."},
    {DESIG_UNKNOWN_KIND, "No whois server is known for this kind of object."},
    {DESIG_UNKNOWN_ALLOC, "Unknown AS number or IP network. Please upgrade this program."},
};

// Shows the message of the designator's code. False when the code has none.
bool show_code_message(std::string_view designator) {
    unsigned char code = designator_code(designator);
    for (const CodeMessage& m : code_messages) {
        if (m.code != code) continue;
        if (!m.text.empty()) message_line(m.text);
        if (designator_carries_text(code)) message_line(designator.substr(1));
        return true;
    }
    return false;
}

// The server of one hop. A host designator is split into host and port,
// unless a port was given: then it is used whole, neither split nor
// lower-cased.
std::string hop_server(const std::string& designator, std::optional<std::string>& port) {
    if (port || !is_host_designator(designator)) return designator;
    HostPort hp = split_server_port(designator);
    port = std::move(hp.port);
    return std::move(hp.host);
}

std::string_view thin_registry_name(unsigned char code) {
    return code == DESIG_THIN_ORG  ? servers::thin_org
           : code == DESIG_THIN_CC ? servers::thin_cc
                                   : servers::thin_com_net;
}

// The registrar's server from a thin registry, or nothing. With roads, a
// registry that is gone leaves `why` set and returns nothing.
std::optional<std::string> thin_lookup(unsigned char code, std::string_view object, bool roads,
                                       std::string& why) {
    std::string_view registry = thin_registry_name(code);
    if (verbose_mode != 0) {
        port::out_write("Connecting to ");
        port::out_write(registry);
        port::out_write(".\n");
    }
    port::Socket s =
        roads ? try_open_connection(std::string(registry), std::nullopt, limits::road_connect_timeout, why)
              : open_connection(std::string(registry), std::nullopt);
    if (!s.valid()) return std::nullopt;
    return code == DESIG_THIN_ORG ? query_pir(s, object) : query_crsnic(s, object);
}

// Replaces a 6to4 or Teredo address by its IPv4 endpoint and returns the
// endpoint's designator.
std::string_view tunnel_endpoint(unsigned char code, std::string& object) {
    bool sixto4 = code == DESIG_6TO4;
    object = sixto4 ? convert_6to4(object) : convert_teredo(object);
    port::out_write("\nQuerying for the IPv4 endpoint " + object + " of a " + (sixto4 ? "6to4" : "Teredo") +
                    " IPv6 address.\n\n");
    return choose_server(object);
}

// Queries the server in its dialect and relays the answer, judging it
// when another road may answer instead.
RelayOutcome query_server(const std::string& server, const std::optional<std::string>& port,
                          std::string_view object, std::string_view flags, bool roads) {
    std::string query = format_query(server, flags, object);
    if (verbose_mode != 0) {
        port::out_write("Using server " + server + ".\n");
        port::out_write("Query string: \"" + query + "\"\n\n");
    }
    query += "\r\n";
    if (!roads) return {RelayEnd::answered, relay_query(open_connection(server, port), query), {}};
    std::string why;
    port::Socket s = try_open_connection(server, port, limits::road_connect_timeout, why);
    if (!s.valid()) return {RelayEnd::gone, {}, why};
    return relay_judged(s, query);
}

void say_rate_limited(const std::string& server, const std::string& when) {
    port::err_write(server + ": the server limits how often it may be asked; retry " + when + ".\n");
}

} // namespace

LookupEnd handle_query_roads(std::string_view designator, const std::optional<std::string>& given_port,
                             std::string object, std::string_view flags, bool roads) {
    std::string current(designator);
    std::optional<std::string> port = given_port;
    ReferralChain referrals;
    RoadStage stage = RoadStage::first;

    for (;;) {
        std::string server = hop_server(current, port);
        if (show_code_message(server)) return {};

        std::optional<std::string> target = server;
        unsigned char code = designator_code(server);
        bool thin = code == DESIG_THIN_COM_NET || code == DESIG_THIN_ORG || code == DESIG_THIN_CC;
        if (code == DESIG_DEFAULT && server.empty()) {
            target = port::get_env("WHOIS_SERVER").value_or(std::string(servers::arin));
        } else if (thin) {
            std::string why;
            target = thin_lookup(code, object, roads, why);
            if (!why.empty()) return {0, GoneServer{std::string(thin_registry_name(code)), why, stage}};
            if (!target) return {0, std::nullopt, roads};
            stage = RoadStage::registrar;
        } else if (code == DESIG_6TO4 || code == DESIG_TEREDO) {
            std::string_view endpoint = tunnel_endpoint(code, object);
            // A code here is answered with its message, as for any code;
            // the -p port stays, for code 0 leads to a server as well.
            if (!is_host_designator(endpoint)) {
                current = std::string(endpoint);
                continue;
            }
            target = std::string(endpoint);
        } // unassigned codes go on as if they were names
        if (!target) return {};

        RelayOutcome answer = query_server(*target, port, object, flags, roads);
        if (answer.end == RelayEnd::gone) return {0, GoneServer{*target, answer.why, stage}};
        if (answer.end == RelayEnd::rate_limited) {
            say_rate_limited(*target, answer.why);
            return {2, std::nullopt, false};
        }
        if (!answer.referral) return {};
        referrals.follow(*answer.referral);
        current = std::move(*answer.referral);
        port.reset();
        stage = RoadStage::referral;
    }
}

int handle_query(std::string_view designator, const std::optional<std::string>& given_port,
                 std::string object, std::string_view flags) {
    return handle_query_roads(designator, given_port, std::move(object), flags, false).status;
}

} // namespace whois
