/*
 * Tests whois::hide_line, which takes a HideState and one line of a whois answer, returns whether
 * that line is hidden and moves the state between off, watching and inside a given row of
 * whois::disclaimer_markers. A table checks single steps from chosen states, one test feeds a
 * whole answer to see that only the first disclaimer is hidden, and the last checks that each
 * row's start marker opens exactly that row. PrintTo lets failed checks print states readably.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "port43/hide.h"
#include "base/hide_state.h"

namespace whois {
// How a failed check names a state: "off", "watching", "inside row 3".
void PrintTo(const HideState& s, std::ostream* os) {
    // The array is indexed by the mode's numeric value, so its order has to follow HideMode's
    // values; only the inside mode appends the row.
    constexpr const char* modes[] = {"off", "watching", "inside row "};
    *os << modes[static_cast<int>(s.mode)];
    if (s.is_inside()) *os << s.row;
}
} // namespace whois

namespace {

using whois::hide_line;
using whois::HideMode;
using whois::HideState;

// The state inside the disclaimer whose row has this start marker.
HideState inside(std::string_view start) {
    // A start text that matches no row fails the check and yields the index one past the last row,
    // a state no real row opens.
    const auto& rows = whois::disclaimer_markers;
    auto row =
        std::find_if(rows.begin(), rows.end(), [&](const whois::HideRow& r) { return r.start == start; });
    EXPECT_NE(row, rows.end()) << start;
    return HideState::inside(static_cast<std::size_t>(row - rows.begin()));
}

// Each of these must equal some row's start exactly, or inside fails for it.
constexpr std::string_view terms = "NOTICE AND TERMS OF USE: You";
constexpr std::string_view eu = "% .eu Whois Server";
constexpr std::string_view onlinenic = "The Data in OnlineNIC";
constexpr std::string_view neustar = "NeuStar, Inc., the Registry";
constexpr std::string_view puntcat = "%% puntCAT Whois Server";

struct Case {
    HideState state;
    std::string line;
    bool hidden;
    HideState next;
};

TEST(HideLine, StepsThroughTheStates) {
    using namespace std::string_literals;
    // Watching rows show that a start marker must sit at the very start of the line, match case
    // and be complete, and that a NUL inside it stops the match; end markers must match byte for
    // byte, leading spaces included; rows without one close only on an empty line (LF, CR LF or a
    // leading NUL), which is shown, while lines of spaces or tabs stay hidden.
    const Case cases[] = {
        // Off: everything shows, disclaimers included.
        {HideMode::off, "NOTICE AND TERMS OF USE: You are\n", 0, HideMode::off},
        // Watching: a start marker opens its row (inside its row) and is hidden.
        {HideMode::watching, "NOTICE AND TERMS OF USE: You agree\n", 1, inside(terms)},
        {HideMode::watching, "% .eu Whois Server 1.0\r\n", 1, inside(eu)},
        {HideMode::watching, "The Data in MarkMonitor.com's WHOIS database\n", 1,
         inside("The Data in MarkMonitor.com")},
        {HideMode::watching, "; This data is provided by key-systems.net\n", 1,
         inside("; This data is provided by key-systems.net")},
        {HideMode::watching, "%% puntCAT Whois Server\n", 1, inside(puntcat)},
        {HideMode::watching, "%% BookMyName Whois\n", 1, inside("%% BookMyName Whois")},
        {HideMode::watching, "% BookMyName Whois\n", 0, HideMode::watching},
        {HideMode::watching, " The data contained in the WHOIS\n", 1,
         inside(" The data contained in the WHOIS")},
        {HideMode::watching, "The data contained in the WHOIS\n", 0, HideMode::watching},
        {HideMode::watching, "  NOTICE AND TERMS OF USE: You\n", 0, HideMode::watching},
        {HideMode::watching, "notice and terms of use: you\n", 0, HideMode::watching},
        {HideMode::watching, "NOTICE AND TERMS OF USE: Yo\n", 0, HideMode::watching},
        {HideMode::watching, "Domain Name: EXAMPLE.COM\n", 0, HideMode::watching},
        {HideMode::watching, "NOTICE AND TERMS\0 OF USE: You\n"s, 0, HideMode::watching},
        // Rows that share their first bytes: the whole marker decides.
        {HideMode::watching, "NOTICE: Access to the domains information\n", 1,
         inside("NOTICE: Access to the domains information")},
        {HideMode::watching, "NOTICE: Access to the .aero\n", 1, inside("NOTICE: Access to the .aero")},
        {HideMode::watching, "NOTICE: Access to the\n", 0, HideMode::watching},
        {HideMode::watching, "NOTICE: The expiration date\n", 0, HideMode::watching},
        {HideMode::watching, "The data in this whois database is\n", 1,
         inside("The data in this whois database is")},
        {HideMode::watching, "The data in\n", 0, HideMode::watching},
        {HideMode::watching, "NOTICE\n", 0, HideMode::watching},
        {HideMode::watching, "%%\n", 0, HideMode::watching},
        {HideMode::watching, "", 0, HideMode::watching},
        // Inside a row with an end marker: hidden up to and with the end line.
        {inside(eu), "% of the database\n", 1, HideMode::off},
        {inside(eu), "  % of the database\n", 1, inside(eu)},
        {inside(eu), "\n", 1, inside(eu)},
        {inside(onlinenic), "    By starting this query\n", 1, HideMode::off},
        {inside(onlinenic), "   By starting this query\n", 1, inside(onlinenic)},
        {inside(neustar), "rules.  For details\n", 1, HideMode::off},
        {inside(neustar), "rules. For details\n", 1, inside(neustar)},
        {inside(puntcat), "%% any time.\r\n", 1, HideMode::off},
        {inside(puntcat), "% any time.\r\n", 1, inside(puntcat)},
        // Inside a row without one: the first empty line closes and shows.
        {inside(terms), "more of the notice\n", 1, inside(terms)},
        {inside(terms), "\n", 0, HideMode::off},
        {inside(terms), "\r\n", 0, HideMode::off},
        {inside(terms), "\0rest\n"s, 0, HideMode::off},
        {inside(terms), "  \n", 1, inside(terms)},
        {inside(terms), "\t\n", 1, inside(terms)},
    };
    for (const Case& c : cases) {
        // The case's state is copied because hide_line advances it in place, and both the returned
        // flag and the new state are compared.
        HideState state = c.state;
        EXPECT_EQ(hide_line(state, c.line), c.hidden) << testing::PrintToString(c.state) << " " << c.line;
        EXPECT_EQ(state, c.next) << testing::PrintToString(c.state) << " " << c.line;
    }
}

TEST(HideLine, HidesOnlyTheFirstDisclaimerOfAnAnswer) {
    const char* answer[] = {
        "Domain: a\n", "NOTICE AND TERMS OF USE: You\n", "text\n",
        "\n",          "NOTICE AND TERMS OF USE: You\n", "text\n",
    };
    std::string shown;
    // Trace: "Domain: a" shows, the notice opens the terms row and is hidden, "text" is hidden,
    // the empty line shows and turns the state off, so the second notice and its text show.
    HideState state = HideMode::watching;
    for (const char* line : answer)
        if (!hide_line(state, line)) shown += line;
    EXPECT_EQ(shown, "Domain: a\n\nNOTICE AND TERMS OF USE: You\ntext\n");
}

TEST(HideStrings, EveryRowOpensItsOwnState) {
    EXPECT_EQ(whois::disclaimer_markers.size(), 33u);
    // Markers must be non-empty and no start may be a prefix of another, or
    // a later row could never be reached.
    for (std::size_t r = 0; r < whois::disclaimer_markers.size(); ++r) {
        std::string_view start = whois::disclaimer_markers[r].start;
        ASSERT_FALSE(start.empty()) << r;
        // Each row starts from watching so earlier rows cannot affect it.
        HideState state = HideMode::watching;
        EXPECT_TRUE(hide_line(state, std::string(start) + "\n")) << r;
        EXPECT_EQ(state, HideState::inside(r)) << start;
    }
}

} // namespace
