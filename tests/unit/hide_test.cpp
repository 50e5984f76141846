#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "port43/hide.h"
#include "base/hide_state.h"

namespace {

using whois::hide_line;
using whois::HIDE_OFF;
using whois::HIDE_WATCHING;

// The state inside the disclaimer whose row has this start marker.
int inside(std::string_view start) {
    const auto& rows = whois::hide_strings;
    auto row =
        std::find_if(rows.begin(), rows.end(), [&](const whois::HideRow& r) { return r.start == start; });
    EXPECT_NE(row, rows.end()) << start;
    return static_cast<int>(2 * (row - rows.begin()));
}

constexpr std::string_view terms = "NOTICE AND TERMS OF USE: You";
constexpr std::string_view eu = "% .eu Whois Server";
constexpr std::string_view onlinenic = "The Data in OnlineNIC";
constexpr std::string_view neustar = "NeuStar, Inc., the Registry";
constexpr std::string_view puntcat = "%% puntCAT Whois Server";

struct Case {
    int state;
    std::string line;
    int hidden;
    int next;
};

TEST(HideLine, StepsThroughTheStates) {
    using namespace std::string_literals;
    const Case cases[] = {
        // Off: everything shows, disclaimers included.
        {HIDE_OFF, "NOTICE AND TERMS OF USE: You are\n", 0, HIDE_OFF},
        // Watching: a start marker opens its row (state 2r) and is hidden.
        {HIDE_WATCHING, "NOTICE AND TERMS OF USE: You agree\n", 1, inside(terms)},
        {HIDE_WATCHING, "% .eu Whois Server 1.0\r\n", 1, inside(eu)},
        {HIDE_WATCHING, "The Data in MarkMonitor.com's WHOIS database\n", 1,
         inside("The Data in MarkMonitor.com")},
        {HIDE_WATCHING, "; This data is provided by key-systems.net\n", 1,
         inside("; This data is provided by key-systems.net")},
        {HIDE_WATCHING, "%% puntCAT Whois Server\n", 1, inside(puntcat)},
        {HIDE_WATCHING, "%% BookMyName Whois\n", 1, inside("%% BookMyName Whois")},
        {HIDE_WATCHING, "% BookMyName Whois\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, " The data contained in the WHOIS\n", 1, inside(" The data contained in the WHOIS")},
        {HIDE_WATCHING, "The data contained in the WHOIS\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "  NOTICE AND TERMS OF USE: You\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "notice and terms of use: you\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "NOTICE AND TERMS OF USE: Yo\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "Domain Name: EXAMPLE.COM\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "NOTICE AND TERMS\0 OF USE: You\n"s, 0, HIDE_WATCHING},
        // Rows that share their first bytes: the whole marker decides.
        {HIDE_WATCHING, "NOTICE: Access to the domains information\n", 1,
         inside("NOTICE: Access to the domains information")},
        {HIDE_WATCHING, "NOTICE: Access to the .aero\n", 1, inside("NOTICE: Access to the .aero")},
        {HIDE_WATCHING, "NOTICE: Access to the\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "NOTICE: The expiration date\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "The data in this whois database is\n", 1,
         inside("The data in this whois database is")},
        {HIDE_WATCHING, "The data in\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "NOTICE\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "%%\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "", 0, HIDE_WATCHING},
        // Inside a row with an end marker: hidden up to and with the end line.
        {inside(eu), "% of the database\n", 1, HIDE_OFF},
        {inside(eu), "  % of the database\n", 1, inside(eu)},
        {inside(eu), "\n", 1, inside(eu)},
        {inside(onlinenic), "    By starting this query\n", 1, HIDE_OFF},
        {inside(onlinenic), "   By starting this query\n", 1, inside(onlinenic)},
        {inside(neustar), "rules.  For details\n", 1, HIDE_OFF},
        {inside(neustar), "rules. For details\n", 1, inside(neustar)},
        {inside(puntcat), "%% any time.\r\n", 1, HIDE_OFF},
        {inside(puntcat), "% any time.\r\n", 1, inside(puntcat)},
        // Inside a row without one: the first empty line closes and shows.
        {inside(terms), "more of the notice\n", 1, inside(terms)},
        {inside(terms), "\n", 0, HIDE_OFF},
        {inside(terms), "\r\n", 0, HIDE_OFF},
        {inside(terms), "\0rest\n"s, 0, HIDE_OFF},
        {inside(terms), "  \n", 1, inside(terms)},
        {inside(terms), "\t\n", 1, inside(terms)},
    };
    for (const Case& c : cases) {
        int state = c.state;
        EXPECT_EQ(hide_line(state, c.line), c.hidden) << c.state << " " << c.line;
        EXPECT_EQ(state, c.next) << c.state << " " << c.line;
    }
}

TEST(HideLine, HidesOnlyTheFirstDisclaimerOfAnAnswer) {
    const char* answer[] = {
        "Domain: a\n", "NOTICE AND TERMS OF USE: You\n", "text\n",
        "\n",          "NOTICE AND TERMS OF USE: You\n", "text\n",
    };
    std::string shown;
    int state = HIDE_WATCHING;
    for (const char* line : answer)
        if (hide_line(state, line) == 0) shown += line;
    EXPECT_EQ(shown, "Domain: a\n\nNOTICE AND TERMS OF USE: You\ntext\n");
}

TEST(HideStrings, EveryRowOpensItsOwnState) {
    EXPECT_EQ(whois::hide_strings.size(), 33u);
    // Markers must be non-empty and no start may be a prefix of another, or
    // a later row could never be reached.
    for (std::size_t r = 0; r < whois::hide_strings.size(); ++r) {
        std::string_view start = whois::hide_strings[r].start;
        ASSERT_FALSE(start.empty()) << r;
        int state = HIDE_WATCHING;
        EXPECT_EQ(hide_line(state, std::string(start) + "\n"), 1) << r;
        EXPECT_EQ(state, static_cast<int>(2 * r)) << start;
    }
}

} // namespace
