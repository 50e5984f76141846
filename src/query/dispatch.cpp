#include "dispatch.h"

#include <algorithm>

#include "connect.h"
#include "errors.h"
#include "port/port.h"
#include "relay.h"
#include "selection/classifier.h"
#include "selection/designator.h"
#include "selection/servers.h"
#include "selection/tunnel.h"
#include "settings.h"
#include "thin.h"

namespace whois {

const std::array<std::string_view, 16> ripe_servers = {
    servers::ripe,    servers::apnic,     servers::afrinic, servers::arin_rr, servers::sixbone, servers::radb,
    servers::telstra, servers::level3_rr, servers::ntt_rr,  servers::fr,      servers::restena, servers::ru,
    servers::si,      servers::ug,        servers::ir,      servers::ck,
};

bool is_ripe_server(std::string_view server) {
    return std::find(ripe_servers.begin(), ripe_servers.end(), server) != ripe_servers.end();
}

std::string queryformat(std::string_view server, std::string_view flags, std::string_view object) {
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

// The registrar's server from a thin registry, or nothing.
std::optional<std::string> thin_lookup(unsigned char code, std::string_view object) {
    std::string_view registry = code == DESIG_THIN_ORG  ? servers::thin_org
                                : code == DESIG_THIN_CC ? servers::thin_cc
                                                        : servers::thin_com_net;
    if (verb != 0) {
        port::out_write("Connecting to ");
        port::out_write(registry);
        port::out_write(".\n");
    }
    port::Socket s = openconn(std::string(registry), std::nullopt);
    return code == DESIG_THIN_ORG ? query_pir(s, object) : query_crsnic(s, object);
}

} // namespace

int handle_query(std::string_view designator, const std::optional<std::string>& given_port,
                 std::string object, std::string_view flags) {
    std::string current(designator);
    std::optional<std::string> port = given_port;
    int referrals = 0;

    for (;;) {
        // 1. Server and port of the hop.
        // With a port given, the designator is used whole: neither split
        // nor lower-cased.
        std::string server;
        if (!port && is_host_designator(current)) {
            host_port hp = split_server_port(current);
            server = std::move(hp.host);
            port = std::move(hp.port);
        } else {
            server = current;
        }

        // 2. Dispatch on the first byte.
        std::optional<std::string> target = server;
        switch (designator_code(server)) {
        case DESIG_DEFAULT:
            if (server.empty()) target = port::get_env("WHOIS_SERVER").value_or(std::string(servers::arin));
            break;
        case DESIG_WEB_ONLY:
            message_line("This TLD has no whois server, but you can access the whois database at");
            message_line(std::string_view(server).substr(1));
            return 0;
        case DESIG_MESSAGE:
            message_line(std::string_view(server).substr(1));
            return 0;
        case DESIG_NO_SERVER:
            message_line("This TLD has no whois server.");
            return 0;
        case DESIG_UNKNOWN_KIND:
            message_line("No whois server is known for this kind of object.");
            return 0;
        case DESIG_UNKNOWN_ALLOC:
            message_line("Unknown AS number or IP network. Please upgrade this program.");
            return 0;
        case DESIG_THIN_COM_NET:
        case DESIG_THIN_ORG:
        case DESIG_THIN_CC:
            target = thin_lookup(designator_code(server), object);
            break;
        case DESIG_6TO4:
        case DESIG_TEREDO: {
            bool sixto4 = designator_code(server) == DESIG_6TO4;
            object = sixto4 ? convert_6to4(object) : convert_teredo(object);
            port::out_write("\nQuerying for the IPv4 endpoint " + object + " of a " +
                            (sixto4 ? "6to4" : "Teredo") + " IPv6 address.\n\n");
            std::string_view endpoint_server = whichwhois(object);
            // A code here is answered with its message, as for any code;
            // the -p port stays, for code 0 leads to a server as well.
            if (!is_host_designator(endpoint_server)) {
                current = std::string(endpoint_server);
                continue;
            }
            target = std::string(endpoint_server);
            break;
        }
        default:
            break; // unassigned codes go on as if they were names
        }

        // 3.-8. Query the server and relay its answer.
        if (!target) return 0;
        std::string query = queryformat(*target, flags, object);
        if (verb != 0) {
            port::out_write("Using server " + *target + ".\n");
            port::out_write("Query string: \"" + query + "\"\n\n");
        }
        port::Socket s = openconn(*target, port);
        query += "\r\n";
        std::optional<std::string> referral = do_query(s, query);

        // 9. Follow a referral with a new hop.
        if (!referral) return 0;
        if (++referrals > limits::max_referrals) {
            err_quit("Too many referrals: giving up after " + std::to_string(limits::max_referrals) + ".");
        }
        port::out_write("\n\nFound a referral to " + *referral + ".\n\n");
        current = std::move(*referral);
        port.reset();
    }
}

} // namespace whois
