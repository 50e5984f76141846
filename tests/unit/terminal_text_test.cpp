#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/terminal_text.h"

namespace {

struct Row {
    std::string_view text;
    std::string_view value;  // append_visible
    std::string_view stream; // append_visible_stream, one piece
};

// The shown forms; "\xEF\xBF\xBD" is U+FFFD.
const Row rows[] = {
    {"plain text, caf\xC3\xA9", "plain text, caf\xC3\xA9", "plain text, caf\xC3\xA9"},
    {"a\tb", "a\tb", "a\tb"},
    {std::string_view("\x00\x01\x07\x08\x1B\x1C\x1D\x1E\x1F\x7F", 10), "^@^A^G^H^[^\\^]^^^_^?",
     "^@^A^G^H^[^\\^]^^^_^?"},
    {"one\ntwo\r\n", "one^Jtwo^M^J", "one\ntwo\r\n"},
    {"fake\rreal\r\r\n", "fake^Mreal^M^M^J", "fake^Mreal^M\r\n"},
    {"up\x1B[1A\x1B[2Kforged", "up^[[1A^[[2Kforged", "up^[[1A^[[2Kforged"},
    {"\x1B]0;title\x07\x1B]52;c;aGk=\x1B\\", "^[]0;title^G^[]52;c;aGk=^[\\", "^[]0;title^G^[]52;c;aGk=^[\\"},
    // C1 controls in UTF-8 (CSI, OSC, NEL, the first and the last) become
    // U+FFFD; the characters next to them and lone 8-bit bytes do not.
    {"\xC2\x9B"
     "2J\xC2\x9D"
     "0;t\xC2\x85\xC2\x80\xC2\x9F",
     "\xEF\xBF\xBD"
     "2J\xEF\xBF\xBD"
     "0;t\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
     "\xEF\xBF\xBD"
     "2J\xEF\xBF\xBD"
     "0;t\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xC2\xA0\xC2\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \x9B\x80",
     "\xC2\xA0\xC2\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \x9B\x80",
     "\xC2\xA0\xC2\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \x9B\x80"},
    {"\xC2\xC2\x9B", "\xC2\xEF\xBF\xBD", "\xC2\xEF\xBF\xBD"},
    // Decided at the end: a lone lead byte stays, a bare CR shows.
    {"end\xC2", "end\xC2", "end\xC2"},
    {"end\r", "end^M", "end^M"},
};

std::string value_form(std::string_view text) {
    std::string out;
    whois::append_visible(text, out);
    return out;
}

// The stream form of text given in pieces cut at the offsets.
std::string stream_form(std::string_view text, std::size_t cut1, std::size_t cut2) {
    std::string out, held;
    whois::append_visible_stream(text.substr(0, cut1), held, false, out);
    whois::append_visible_stream(text.substr(cut1, cut2 - cut1), held, false, out);
    whois::append_visible_stream(text.substr(cut2), held, true, out);
    return out;
}

TEST(TerminalText, ControlsShownVisibly) {
    for (const Row& r : rows) {
        EXPECT_EQ(value_form(r.text), r.value) << r.text;
        std::string out, held;
        whois::append_visible_stream(r.text, held, true, out);
        EXPECT_EQ(out, r.stream) << r.text;
        EXPECT_TRUE(held.empty());
    }
}

// However the stream is cut into pieces (a CR LF or a C1 control split
// between two writes, an empty piece), it shows as it does whole.
TEST(TerminalText, StreamCutAnywhereShowsTheSame) {
    for (const Row& r : rows)
        for (std::size_t cut1 = 0; cut1 <= r.text.size(); ++cut1)
            for (std::size_t cut2 = cut1; cut2 <= r.text.size(); ++cut2)
                EXPECT_EQ(stream_form(r.text, cut1, cut2), r.stream)
                    << r.text << " cut at " << cut1 << ", " << cut2;
}

TEST(TerminalText, StreamHoldsOnlyWhatTheNextPieceDecides) {
    const struct {
        std::string_view piece;
        std::string_view shown;
        std::string_view held;
    } pieces[] = {
        {"line\r", "line", "\r"}, {"x\xC2", "x", "\xC2"}, {"\r\n", "\r\n", ""}, {"\xC2\xA9", "\xC2\xA9", ""}};
    for (const auto& p : pieces) {
        std::string out, held;
        whois::append_visible_stream(p.piece, held, false, out);
        EXPECT_EQ(out, p.shown);
        EXPECT_EQ(held, p.held);
    }
}

} // namespace
