/*
 * Builds the query string a port-43 server expects and sends it. format_query adds the client tag
 * for servers in ripe_servers and rewrites the object for a few others. ask_server formats the
 * query, connects within the target's time limit, relays the answer and returns the referral the
 * relay state collected.
 */
#include "dispatch.h"

#include <algorithm>

#include "base/text.h"
#include "connect.h"
#include "port/process.h"
#include "port/streams.h"
#include "port/sockets.h"
#include "relay.h"
#include "selection/servers.h"
#include "base/settings.h"
#include "base/verbose.h"

namespace whois {

namespace {

constexpr std::string_view ripe_server_list[] = {
    servers::ripe,    servers::apnic,   servers::afrinic,   servers::arin_rr, servers::sixbone,
    servers::radb,    servers::telstra, servers::level3_rr, servers::ntt_rr,  servers::fr,
    servers::restena, servers::ru,      servers::ug,        servers::ir,      servers::ck,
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
                         (object[1] == 'S' || object[1] == 's') && is_ascii_digit(object[2]);
        if ((server == servers::milnic || server == servers::jpnic) && as_object) {
            // This return and the "/e" one drop any flags. "AS123" sent to milnic or jpnic becomes
            // "AS 123".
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

Outcome ask_server(const Target& t, std::string_view object, std::string_view flags) {
    std::string query = format_query(t.host, flags, object);
    verbose_query(t.host, query);
    Result<port::Socket> s = open_connection(t.host, t.port, connect_limit(t));
    if (!s) return s.failure();
    // The line end is added only after verbose_query has run, so the logged query shows none.
    query += "\r\n";
    RelayState st;
    // judged_server stays unset for a server named by the user.
    if (another_road_may_replace(t)) st.judged_server = t.host;
    if (Result<void> relayed = relay_answer(*s, query, st); !relayed) return relayed.failure();
    return Answer{0, std::move(st.referral)};
}

} // namespace whois
