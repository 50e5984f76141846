#include <gtest/gtest.h>

#include <string>

#include "query/hide.h"

namespace {

using whois::hide_line;
using whois::HIDE_OFF;
using whois::HIDE_WATCHING;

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
        {HIDE_WATCHING, "NOTICE AND TERMS OF USE: You agree\n", 1, 0},
        {HIDE_WATCHING, "% .eu Whois Server 1.0\r\n", 1, 12},
        {HIDE_WATCHING, "The Data in MarkMonitor.com's WHOIS database\n", 1, 44},
        {HIDE_WATCHING, "; This data is provided by key-systems.net\n", 1, 54},
        {HIDE_WATCHING, "%% puntCAT Whois Server\n", 1, 64},
        {HIDE_WATCHING, "%% BookMyName Whois\n", 1, 56},
        {HIDE_WATCHING, "% BookMyName Whois\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, " The data contained in the WHOIS\n", 1, 18},
        {HIDE_WATCHING, "The data contained in the WHOIS\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "  NOTICE AND TERMS OF USE: You\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "notice and terms of use: you\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "NOTICE AND TERMS OF USE: Yo\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "Domain Name: EXAMPLE.COM\n", 0, HIDE_WATCHING},
        {HIDE_WATCHING, "NOTICE AND TERMS\0 OF USE: You\n"s, 0, HIDE_WATCHING},
        // Inside a row with an end marker: hidden up to and with the end line.
        {12, "% of the database\n", 1, HIDE_OFF},
        {12, "  % of the database\n", 1, 12},
        {12, "\n", 1, 12},
        {46, "    By starting this query\n", 1, HIDE_OFF},
        {46, "   By starting this query\n", 1, 46},
        {38, "rules.  For details\n", 1, HIDE_OFF},
        {38, "rules. For details\n", 1, 38},
        {64, "%% any time.\r\n", 1, HIDE_OFF},
        {64, "% any time.\r\n", 1, 64},
        // Inside a row without one: the first empty line closes and shows.
        {0, "more of the notice\n", 1, 0},
        {0, "\n", 0, HIDE_OFF},
        {0, "\r\n", 0, HIDE_OFF},
        {0, "\0rest\n"s, 0, HIDE_OFF},
        {0, "  \n", 1, 0},
        {0, "\t\n", 1, 0},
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
