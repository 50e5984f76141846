/*
 * Checks how a port 43 query is worded for each server, how a server designator becomes a target
 * (a message, or a host, port and dialect), and how a server string splits into host and port.
 * Most cases are tables fed to ROW_TEST, with a function that names each row. LANG and
 * WHOIS_SERVER change the results shown, so each case sets or clears them before the call under
 * test. The RIPE-flags warning goes through port's buffered stdout, so it is flushed before the
 * capture ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "port43/dispatch.h"
#include "port43/connect.h"
#include "port43/relay.h"
#include "selection/designator.h"
#include "selection/servers.h"
#include "selection/target.h"
#include "rows.h"
#include "port/streams.h"

namespace {

using namespace whois;

#ifdef _WIN32
// The runtime's call changes the process environment too; "NAME=" removes.
int setenv(const char* name, const char* value, int) {
    // _putenv takes a single "NAME=value" string, and an empty value removes the variable, which
    // the unsetenv below relies on.
    return _putenv((std::string(name) + "=" + value).c_str());
}
int unsetenv(const char* name) { return _putenv((std::string(name) + "=").c_str()); }
#endif

// Sets or clears LANG for one scope.
class LangScope {
public:
    // A null value clears LANG, so a row can test a lookup with no locale at all.
    explicit LangScope(const char* value) {
        if (value)
            setenv("LANG", value, 1);
        else
            unsetenv("LANG");
    }
    // The destructor clears LANG rather than restoring what was there before, so every row starts
    // from an unset LANG unless it names one.
    ~LangScope() { unsetenv("LANG"); }
};

// flags is the user's flag text with its trailing space, query the expected line sent to the
// server, and warning whether the RIPE-flags warning must appear on stdout.
struct DialectRow {
    std::string_view server, flags, object;
    const char* lang;
    std::string query;
    bool warning;
};

const std::vector<DialectRow>& dialect_rows() {
    // The tag expected before every query to a RIPE-type server; it is built on each call but read
    // only when the static table is first filled.
    const std::string ripe_tag = "-V Tq1.0 ";
    // Traced examples: milnic turns "as123" into "AS 123" and drops "-r" but still warns. jprs
    // adds "/e" unless LANG is "ja_JP.UTF-8" here, and then keeps the flags and warns. ARIN cuts
    // the object at its last slash, so "a/b/c" gives "a/b" and "/24" leaves only "-r ".
    static const std::vector<DialectRow> rows = {
        {servers::ripe, "", "x", nullptr, ripe_tag + "x", false},
        {servers::ck, "-r -B ", "x", nullptr, ripe_tag + "-r -B x", false},
        {servers::core, "-r ", "x", nullptr, "-r x", false},
        {"whois.example.net", "-r ", "x", nullptr, "-r x", true},
        {"WHOIS.RIPE.NET", "", "x", nullptr, "x", false}, // names compare exactly
        {servers::milnic, "-r ", "as123", nullptr, "AS 123", true},
        {servers::milnic, "-r ", "ASx", nullptr, "-r ASx", true},
        {servers::jpnic, "", "AS2500", "ja_JP", "AS 2500", false},
        {servers::jpnic, "", "example.jp", nullptr, "example.jp/e", false},
        {servers::jprs, "-r ", "example.jp", "en_US", "example.jp/e", true},
        {servers::jprs, "", "example.jp", "JA", "example.jp/e", false},
        {servers::jprs, "", "example.jp", "jv_ID", "example.jp/e", false},
        {servers::jprs, "-r ", "example.jp", "ja_JP.UTF-8", "-r example.jp", true},
        {servers::jprs, "", "AS2500", nullptr, "AS2500/e", false},
        {servers::arin, "", "192.0.2.0/24", nullptr, "192.0.2.0", false},
        {servers::arin, "", "a/b/c", nullptr, "a/b", false},
        {servers::arin, "", "net/", nullptr, "net", false},
        {servers::arin, "-r ", "/24", nullptr, "-r ", true},
        {servers::arin, "", "192.0.2.1", nullptr, "192.0.2.1", false},
    };
    return rows;
}

// Names each row in the test output: the server, a space, then the object.
std::string server_and_object(const DialectRow& r) {
    return std::string(r.server) + " " + std::string(r.object);
}

ROW_TEST(FormatQuery, DialectOfEachServer, dialect_rows(), server_and_object) {
    LangScope lang(row.lang);
    testing::internal::CaptureStdout();
    std::string q = format_query(row.server, row.flags, row.object);
    // Flushes port's own stdout buffer so the warning reaches the capture before GetCapturedStdout
    // ends it.
    port::out_flush();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(q, row.query);
    EXPECT_EQ(out, row.warning ? "Warning: RIPE flags used with a traditional server.\n" : "");
}

// ripe_servers holds no duplicates, begins with servers::ripe, and none of the other named servers
// counts as RIPE.
TEST(FormatQuery, RipeListHasDistinctServers) {
    for (std::size_t i = 0; i < ripe_servers.size(); ++i)
        for (std::size_t j = i + 1; j < ripe_servers.size(); ++j) EXPECT_NE(ripe_servers[i], ripe_servers[j]);
    EXPECT_EQ(ripe_servers.front(), servers::ripe);
    for (std::string_view s : {servers::arin, servers::core, servers::milnic, servers::jpnic, servers::jprs})
        EXPECT_FALSE(is_ripe_server(s)) << s;
}

// Designators that end the lookup with a message, never a connection.
struct MessageRow {
    // designator is the table code given to target_of; out is the exact message text it must
    // produce.
    std::string designator, out;
};

const std::vector<MessageRow>& message_rows() {
    // The message code is a prefix: any text after it becomes the message plus a newline, and with
    // nothing after it the message is just "\n".
    const std::string message(code_designator<DesigCode::message>);
    static const std::vector<MessageRow> rows = {
        {std::string(web_only_prefix) + "https://nic.example/",
         "This TLD has no whois server, but you can access the whois database at\nhttps://nic.example/\n"},
        {message + "Any text of its own", "Any text of its own\n"},
        {message, "\n"},
        {std::string(desig_no_server), "This TLD has no whois server.\n"},
        {std::string(desig_unknown_kind), "No whois server is known for this kind of object.\n"},
        {std::string(desig_unknown_alloc), "Unknown AS number or IP network. Please upgrade this program.\n"},
    };
    return rows;
}

// Each row is named by its expected message, since the designators hold unprintable codes.
ROW_TEST(TargetOf, CodesThatEndWithAMessage, message_rows(), [](const MessageRow& r) { return r.out; }) {
    // No server is asked; the port is kept for one that IANA may name.
    for (const std::optional<std::string>& port :
         {std::optional<std::string>(), std::optional<std::string>("77")}) {
        Target t = target_of(row.designator, port, ChosenBy::table);
        EXPECT_EQ(t.protocol, Protocol::message);
        EXPECT_EQ(t.text, row.out);
        EXPECT_EQ(t.port, port); // for the server IANA may name instead
    }
}

// Designators that name a server, or a dialect of its own: where the
// lookup connects, on which port, and how it asks.
struct ServerRow {
    // name only labels the row in test output.
    std::string name;
    std::string designator;
    std::optional<std::string> port; // given apart, as with -p
    std::string host;
    std::optional<std::string> target_port;
    Dialect dialect;
};

// "empty" shows that an empty designator falls back to servers::arin when WHOIS_SERVER is unset.
// "teredo" gives no host at all, only its dialect. An unassigned code byte (0x08) is kept as the
// host name unchanged.
const std::vector<ServerRow>& server_rows() {
    static const std::vector<ServerRow> rows = {
        {"split", "WHOIS.Example.NET:77", std::nullopt, "whois.example.net", "77", Dialect::plain},
        // With a port given, the designator is the host whole: not split,
        // not lower-cased.
        {"whole", "WHOIS.Example.NET:77", "43", "WHOIS.Example.NET:77", "43", Dialect::plain},
        {"empty", "", "4343", std::string(servers::arin), "4343", Dialect::plain},
        // A thin registry is asked on 43; the port is its registrar's.
        {"thin", std::string(desig_thin_org), "4343", std::string(servers::thin_org), "4343",
         Dialect::thin_org},
        {"teredo", std::string(desig_teredo), "77", "", "77", Dialect::tunnel_teredo},
        // An unassigned code goes on as a name.
        {"unassigned", std::string(1, '\x08'), std::nullopt, std::string(1, '\x08'), std::nullopt,
         Dialect::plain},
    };
    return rows;
}

ROW_TEST(TargetOf, Servers, server_rows(), [](const ServerRow& r) { return r.name; }) {
    // Cleared first because the "empty" row would otherwise be sent to whatever WHOIS_SERVER
    // names, as the next test shows.
    unsetenv("WHOIS_SERVER");
    Target t = target_of(row.designator, row.port, ChosenBy::user);
    EXPECT_EQ(t.protocol, Protocol::port43);
    EXPECT_EQ(t.host, row.host);
    EXPECT_EQ(t.port, row.target_port);
    EXPECT_EQ(t.dialect, row.dialect);
    EXPECT_EQ(t.chosen_by, ChosenBy::user);
}

TEST(TargetOf, WhoisServerIsUsedWhole) {
    // Cleared again right after the call, so later tests never see it. The value is taken whole:
    // no port split, no lower-casing, and ChosenBy::whois_server replaces the table as the source.
    setenv("WHOIS_SERVER", "Whois.Example:4343", 1);
    Target t = target_of("", std::nullopt, ChosenBy::table);
    unsetenv("WHOIS_SERVER");
    EXPECT_EQ(t.host, "Whois.Example:4343");
    EXPECT_EQ(t.port, std::nullopt);
    EXPECT_EQ(t.chosen_by, ChosenBy::whois_server);
}

struct ServerPortRow {
    std::string_view designator;
    std::string host;
    std::optional<std::string> port;
};

// Brackets mark an IPv6 host and are stripped. A port is taken after the last colon following "]",
// so "]x:5" gives "5". An unbracketed IPv6 address or an unclosed bracket is left whole. Plain
// names are lower-cased and split at the colon. An empty port becomes nullopt, and a port may be a
// service name.
const std::vector<ServerPortRow>& server_port_rows() {
    static const std::vector<ServerPortRow> rows = {
        {"[2001:db8::1]:77", "2001:db8::1", "77"},
        {"[2001:db8::1]", "2001:db8::1", std::nullopt},
        {"[2001:db8::1]:", "2001:db8::1", std::nullopt},
        {"[2001:db8::1]x:5", "2001:db8::1", "5"},
        {"[]", "", std::nullopt},
        {"2001:db8::1", "2001:db8::1", std::nullopt},
        {"[2001:db8::1", "[2001:db8::1", std::nullopt},
        {"WHOIS.Example.NET:77", "whois.example.net", "77"},
        {"whois.example.net:", "whois.example.net", std::nullopt},
        {"whois.example.net", "whois.example.net", std::nullopt},
        {"host:whois", "host", "whois"},
        {":43", "", "43"},
    };
    return rows;
}

ROW_TEST(SplitServerPort, Forms, server_port_rows(), [](const ServerPortRow& r) { return r.designator; }) {
    HostPort hp = split_server_port(row.designator);
    EXPECT_EQ(hp.host, row.host);
    EXPECT_EQ(hp.port, row.port);
}

} // namespace
