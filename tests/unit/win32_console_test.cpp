// What reaches a Windows console: valid UTF-8 as characters, other bytes as
// they are, sequences cut between two writes put together again.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/win32_text.h"

namespace {

// Renders the pieces of each write as T<text> or B<hex bytes>, writes apart
// by "|", so a table can say what was written and how.
std::string render(const std::vector<std::string>& writes, std::string& carry) {
    std::string out;
    for (const auto& w : writes) {
        if (&w != &writes.front()) out += '|';
        for (const auto& p : port::win32::console_pieces(carry, w)) {
            if (p.is_wide) {
                out += "T<" + port::win32::utf8_from_wide(p.wide) + ">";
            } else {
                out += "B<";
                for (unsigned char c : p.bytes) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%02X", c);
                    out += hex;
                }
                out += ">";
            }
        }
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string expected;
    std::string carry_left; // still held back after the last write
};

TEST(Win32Console, SplitsTextFromOtherBytes) {
    const Case cases[] = {
        {"ascii", {"domain: example.org\r\n"}, "T<domain: example.org\r\n>", ""},
        {"two_and_three_byte", {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"}, "T<gr\xC3\xBC\xC3\x9F \xE2\x82\xAC>", ""},
        {"four_byte", {"\xF0\x9F\x98\x80!"}, "T<\xF0\x9F\x98\x80!>", ""},
        {"latin1_bytes", {"caf\xE9 ok"}, "T<caf>B<E9>T< ok>", ""},
        {"invalid_run_kept_together", {"a\xFF\xFEz"}, "T<a>B<FFFE>T<z>", ""},
        {"overlong", {"\xC0\xAF"}, "B<C0AF>", ""},
        {"surrogate", {"\xED\xA0\x80"}, "B<EDA080>", ""},
        {"beyond_10ffff", {"\xF4\x90\x80\x80"}, "B<F4908080>", ""},
        {"lone_continuation", {"\x80x"}, "B<80>T<x>", ""},
        {"cut_in_two", {"gr\xC3", "\xBCr"}, "T<gr>|T<\xC3\xBCr>", ""},
        {"cut_in_three", {"\xF0\x9F", "\x98", "\x80"}, "||T<\xF0\x9F\x98\x80>", ""},
        {"cut_then_wrong_continuation", {"\xC3", "x"}, "|B<C3>T<x>", ""},
        {"cut_at_the_end", {"ok\xE2\x82"}, "T<ok>", "\xE2\x82"},
        {"empty_write", {"", "a"}, "|T<a>", ""},
    };
    for (const auto& c : cases) {
        std::string carry;
        EXPECT_EQ(render(c.writes, carry), c.expected) << c.name;
        EXPECT_EQ(carry, c.carry_left) << c.name;
    }
}

} // namespace

#endif
