// What reaches a Windows console: valid UTF-8 as characters, every other
// byte as its Windows-1252 character, sequences cut between two writes put
// together again.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "port/win32_text.h"

namespace {

// The text of each write back in UTF-8, writes apart by "|".
std::string render(const std::vector<std::string>& writes, std::string& carry, bool at_end) {
    std::string out;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (i > 0) out += '|';
        bool last = at_end && i + 1 == writes.size();
        out += port::win32::utf8_from_wide(port::win32::console_text(carry, writes[i], last));
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string expected;   // UTF-8
    std::string carry_left; // still held back after the last write
    bool at_end = false;    // the last write ends the output
};

TEST(Win32Console, Utf8AsTextOtherBytesAsWindows1252) {
    const Case cases[] = {
        {"ascii", {"domain: example.org\r\n"}, "domain: example.org\r\n", ""},
        {"two_and_three_byte", {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"}, "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", ""},
        {"four_byte", {"\xF0\x9F\x98\x80!"}, "\xF0\x9F\x98\x80!", ""},
        {"latin1_cafe", {"caf\xE9 ok"}, "caf\xC3\xA9 ok", ""},
        {"cp1252_quotes_euro",
         {"\x93x\x94 \x80 \x85"},
         "\xE2\x80\x9Cx\xE2\x80\x9D \xE2\x82\xAC \xE2\x80\xA6",
         ""},
        {"undefined_byte", {"a\x81z"}, "a\xEF\xBF\xBDz", ""},
        {"mixed_in_one_line", {"M\xFCller / M\xC3\xBCller"}, "M\xC3\xBCller / M\xC3\xBCller", ""},
        {"overlong", {"\xC0\xAF"}, "\xC3\x80\xC2\xAF", ""},
        {"surrogate", {"\xED\xA0\x80"}, "\xC3\xAD\xC2\xA0\xE2\x82\xAC", ""},
        {"beyond_10ffff", {"\xF4\x90\x80\x80"}, "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC", ""},
        {"lone_continuation", {"\xA9x"}, "\xC2\xA9x", ""},
        {"cut_in_two", {"gr\xC3", "\xBCr"}, "gr|\xC3\xBCr", ""},
        {"cut_in_three", {"\xF0\x9F", "\x98", "\x80"}, "||\xF0\x9F\x98\x80", ""},
        {"cut_then_wrong_continuation", {"\xC3", "x"}, "|\xC3\x83x", ""},
        {"cut_at_the_end_held", {"ok\xE2\x82"}, "ok", "\xE2\x82"},
        {"cut_at_the_end_shown", {"ok\xE2\x82", ""}, "ok|\xC3\xA2\xE2\x80\x9A", "", true},
        {"empty_write", {"", "a"}, "|a", ""},
    };
    for (const auto& c : cases) {
        std::string carry;
        EXPECT_EQ(render(c.writes, carry, c.at_end), c.expected) << c.name;
        EXPECT_EQ(carry, c.carry_left) << c.name;
    }
}

// Every byte reads as the system's own code page 1252 says, except the five
// it leaves undefined, which must not reach the console as control codes.
TEST(Win32Console, Windows1252MatchesTheSystem) {
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        wchar_t system = 0;
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &byte, 1, &system, 1), 1);
        bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        EXPECT_EQ(port::win32::cp1252_char(static_cast<unsigned char>(b)), undefined ? L'\uFFFD' : system)
            << "byte " << b;
    }
}

} // namespace

#endif
