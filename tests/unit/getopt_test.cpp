/*
 * Tests port::getopt, a getopt-style scanner driven by shared globals (optind, optreset, opterr,
 * optarg, optopt) that also returns codes for some long words. scan resets those globals, calls
 * getopt until -1 and records each result and the final optind; table rows are checked through
 * ROW_TEST, and two more tests cover a leading colon in the option string and the messages on
 * stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/options.h"
#include "rows.h"

namespace {

struct Scan {
    std::vector<std::string> results; // one entry per call: letter/code and its argument
    int optind = 0;
};

// Runs the scanner over words until it returns -1 and records every result.
Scan scan(std::vector<std::string> words, const char* optstring = "abBcdFg:Gh:Hi:KlLmMp:q:rRs:St:T:v:V:x") {
    // argv points into the words copy this function owns and ends with a null entry like a real
    // argument vector.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // optind 1 with optreset 1 restarts the scan at the first word after the name; opterr 0 keeps
    // messages off stderr until it is set back at the end.
    port::optind = 1;
    port::optreset = 1;
    port::opterr = 0;
    Scan s;
    // The guard caps the loop at 64 calls so a scanner that never returns -1 ends the test instead
    // of hanging it.
    for (int guard = 0; guard < 64; ++guard) {
        int c = port::getopt(static_cast<int>(words.size()), argv.data(), optstring);
        if (c == -1) break;
        std::string r = c == port::opt_version   ? "version"
                        : c == port::opt_verbose ? "verbose"
                        : c == port::opt_rdap    ? "rdap"
                        : c == port::opt_json    ? "json"
                        : c == port::opt_idn     ? "idn"
                        : c == port::opt_ignored ? "ignored"
                                                 : std::string(1, static_cast<char>(c));
        // An argument is appended only to letter results, so optarg is never read after a long
        // word, '?' or ':'.
        if (!port::is_long_option(c) && c != '?' && c != ':' && port::optarg)
            r += "=" + std::string(port::optarg);
        s.results.push_back(r);
    }
    s.optind = port::optind;
    port::opterr = 1;
    return s;
}

struct Case {
    std::vector<std::string> words;
    std::vector<std::string> expected;
    int optind; // index of the first operand afterwards
};

const std::vector<Case>& scan_cases() {
    // In the last row only cluster letters the option string holds pass: r, then n and o give '?',
    // b and a pass, n, n and e give '?', and the final r passes, nine results in all.
    static const std::vector<Case> cases = {
        {{"whois"}, {}, 1},
        {{"whois", "a", "-h", "b"}, {}, 1},
        {{"whois", "--", "-x"}, {}, 2},
        {{"whois", "-"}, {}, 1},
        {{"whois", "-rB", "x"}, {"r", "B"}, 2},
        {{"whois", "-r", "-B", "x"}, {"r", "B"}, 3},
        {{"whois", "-ifoo", "x"}, {"i=foo"}, 2},
        {{"whois", "-i", "-r", "x"}, {"i=-r"}, 3},
        {{"whois", "-a-b", "x"}, {"a"}, 1},
        {{"whois", "--foo", "-x"}, {}, 2},
        {{"whois", "-x", "--verbose", "y"}, {"x", "verbose"}, 3},
        {{"whois", "--version", "-x"}, {"version", "x"}, 3},
        {{"whois", "--help"}, {"?"}, 2},
        {{"whois", "--rdap", "--json", "--idn", "-r", "x"}, {"rdap", "json", "idn", "r"}, 5},
        {{"whois", "x", "--rdap"}, {}, 1},
        {{"whois", "-z", "x"}, {"?"}, 2},
        {{"whois", "-zr", "x"}, {"?", "r"}, 2},
        {{"whois", "-h"}, {"?"}, 2},
        {{"whois", "-xh"}, {"x", "?"}, 2},
        {{"whois", "-hhost", "-p", "43", "o"}, {"h=host", "p=43"}, 4},
        {{"whois", "-:"}, {"?"}, 2},
        {{"whois", "", "x"}, {}, 1},
        // Words other Windows tools take: whole words anywhere among the options.
        {{"whois", "-nobanner", "-r", "-accepteula", "x"}, {"ignored", "r", "ignored"}, 4},
        {{"whois", "x", "-nobanner"}, {}, 1},
        {{"whois", "--nobanner", "x"}, {}, 2},
        {{"whois", "-h", "-accepteula", "x"}, {"h=-accepteula"}, 3},
        // Not inside a cluster: there the letters are scanned one by one.
        {{"whois", "-rnobanner", "x"}, {"r", "?", "?", "b", "a", "?", "?", "?", "r"}, 2},
    };
    return cases;
}

// A row is known by its words after the program's name.
std::string words_of(const Case& c) {
    std::string name;
    for (std::size_t i = 1; i < c.words.size(); ++i) name += (i > 1 ? " " : "") + c.words[i];
    return name;
}

// Each Case becomes its own test named by words_of, and the body sees it as row.
ROW_TEST(Getopt, ScansLikeTheRunExpects, scan_cases(), words_of) {
    Scan s = scan(row.words);
    std::string where = ::testing::PrintToString(row.words);
    EXPECT_EQ(s.results, row.expected) << where;
    EXPECT_EQ(s.optind, row.optind) << where;
}

TEST(Getopt, LeadingColonReportsMissingArgumentQuietly) {
    Scan s = scan({"whois", "-h"}, ":h:");
    EXPECT_EQ(s.results, std::vector<std::string>{":"});
}

TEST(Getopt, DiagnosticsNameTheUnit) {
    std::vector<std::string> words = {"whois", "-z", "-h"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    port::optind = 1;
    port::optreset = 1;
    testing::internal::CaptureStderr();
    // opterr is expected to be nonzero here (scan puts it back to 1), so both messages print; -z
    // returns '?' with optopt 'z', and -h as the last word, lacking its argument, also returns '?'
    // since the option string has no leading colon.
    EXPECT_EQ(port::getopt(3, argv.data(), "h:"), '?');
    EXPECT_EQ(port::optopt, 'z');
    EXPECT_EQ(port::getopt(3, argv.data(), "h:"), '?');
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "win_funcs: illegal option -- z\nwin_funcs: option requires an argument -- h\n");
}

} // namespace
