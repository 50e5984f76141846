#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/terminal_text.h"

namespace {

// In a row, the terminal that takes UTF-8 alone shows the text as the
// stream form does.
constexpr std::string_view as_stream = "(as the stream form)";

struct Row {
    std::string_view text;
    std::string_view value;                 // append_visible
    std::string_view stream;                // append_visible_stream, one piece
    std::string_view converted = as_stream; // the same with convert_charset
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
    // Not UTF-8 (the lone 9B 80): the whole line is read as Windows-1252.
    {"\xC2\xA0\xC2\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \x9B\x80",
     "\xC2\xA0\xC2\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \x9B\x80",
     "\xC2\xA0\xC2\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \x9B\x80",
     "\xC3\x82\xC2\xA0\xC3\x82\xC2\xA9 \xC3\xA2\xE2\x82\xAC\xC5\x93q\xC3\xA2\xE2\x82\xAC\xEF\xBF\xBD "
     "\xE2\x80\xBA\xE2\x82\xAC"},
    {"\xC2\xC2\x9B", "\xC2\xEF\xBF\xBD", "\xC2\xEF\xBF\xBD", "\xC3\x82\xC3\x82\xE2\x80\xBA"},
    // Decided at the end: a lone lead byte stays, a bare CR shows.
    {"end\xC2", "end\xC2", "end\xC2", "end\xC3\x82"},
    {"end\r", "end^M", "end^M"},
    // ISO-8859-1 as the RIPE NCC and LACNIC send it; a line of UTF-8 after
    // it is left as it is, and a line with both is read as Windows-1252.
    {"Tecnol\xF3gico\r\nb\xC3\xBC"
     "cher\n",
     "Tecnol\xF3gico^M^Jb\xC3\xBC"
     "cher^J",
     "Tecnol\xF3gico\r\nb\xC3\xBC"
     "cher\n",
     "Tecnol\xC3\xB3gico\r\nb\xC3\xBC"
     "cher\n"},
    {"caf\xC3\xA9 M\xFCller\n", "caf\xC3\xA9 M\xFCller^J", "caf\xC3\xA9 M\xFCller\n",
     "caf\xC3\x83\xC2\xA9 M\xC3\xBCller\n"},
    // Windows-1252's own characters at 80 to 9F; the five it leaves
    // undefined, and C2 9B in such a line, become nothing a terminal obeys.
    {"\xE9 \x80\x93q\x94\x9F \x81\x8D\x8F\x90\x9D \xC2\x9B\x1B[2J\r\x7F\r\n",
     "\xE9 \x80\x93q\x94\x9F \x81\x8D\x8F\x90\x9D \xEF\xBF\xBD^[[2J^M^?^M^J",
     "\xE9 \x80\x93q\x94\x9F \x81\x8D\x8F\x90\x9D \xEF\xBF\xBD^[[2J^M^?\r\n",
     "\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9Cq\xE2\x80\x9D\xC5\xB8 "
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xC3\x82\xE2\x80\xBA^[[2J^M^?\r\n"},
    // A sequence cut off by the end of the answer is no UTF-8.
    {"ok \xE2\x82", "ok \xE2\x82", "ok \xE2\x82", "ok \xC3\xA2\xE2\x80\x9A"},
};

std::string_view converted_form(const Row& r) { return r.converted == as_stream ? r.stream : r.converted; }

std::string value_form(std::string_view text) {
    std::string out;
    whois::append_visible(text, out);
    return out;
}

// The stream form of text given in pieces cut at the offsets.
std::string stream_form(std::string_view text, bool convert, std::size_t cut1, std::size_t cut2) {
    std::string out;
    port::TerminalState state;
    state.convert_charset = convert;
    whois::append_visible_stream(text.substr(0, cut1), state, false, out);
    whois::append_visible_stream(text.substr(cut1, cut2 - cut1), state, false, out);
    whois::append_visible_stream(text.substr(cut2), state, true, out);
    EXPECT_TRUE(state.held.empty());
    return out;
}

TEST(TerminalText, ControlsShownVisibly) {
    for (const Row& r : rows) {
        EXPECT_EQ(value_form(r.text), r.value) << r.text;
        EXPECT_EQ(stream_form(r.text, false, 0, 0), r.stream) << r.text;
        EXPECT_EQ(stream_form(r.text, true, 0, 0), converted_form(r)) << r.text;
    }
}

// The filter looks at 64 bytes at a time: wherever a row falls against
// those blocks (a C1 control or CR LF across two of them), it shows the same.
TEST(TerminalText, ShownTheSameWhereverBlocksEnd) {
    const std::string after(64, 'y');
    for (std::size_t shift = 0; shift <= 64; ++shift) {
        const std::string before(shift, 'x');
        for (const Row& r : rows) {
            std::string text = before + std::string(r.text) + after;
            EXPECT_EQ(value_form(text), before + std::string(r.value) + after) << text;
            EXPECT_EQ(stream_form(text, false, 0, 0), before + std::string(r.stream) + after) << text;
            EXPECT_EQ(stream_form(text, true, 0, 0), before + std::string(converted_form(r)) + after) << text;
        }
    }
}

// However the stream is cut into pieces (a CR LF, a C1 control or a line
// that is not UTF-8 split between two writes, an empty piece), it shows as
// it does whole.
TEST(TerminalText, StreamCutAnywhereShowsTheSame) {
    for (const Row& r : rows)
        for (std::size_t cut1 = 0; cut1 <= r.text.size(); ++cut1)
            for (std::size_t cut2 = cut1; cut2 <= r.text.size(); ++cut2) {
                EXPECT_EQ(stream_form(r.text, false, cut1, cut2), r.stream)
                    << r.text << " cut at " << cut1 << ", " << cut2;
                EXPECT_EQ(stream_form(r.text, true, cut1, cut2), converted_form(r))
                    << r.text << " cut at " << cut1 << ", " << cut2;
            }
}

TEST(TerminalText, StreamHoldsOnlyWhatTheNextPieceDecides) {
    const struct {
        bool convert;
        std::string_view piece;
        std::string_view shown;
        std::string_view held;
    } pieces[] = {
        {false, "line\r", "line", "\r"},
        {false, "x\xC2", "x", "\xC2"},
        {false, "\r\n", "\r\n", ""},
        {false, "\xC2\xA9", "\xC2\xA9", ""},
        {false, "caf\xE9", "caf\xE9", ""},
        // Until its line ends, a line is held from its first byte from 0x80;
        // once it is known not to be UTF-8, nothing more of it.
        {true, "ok\ncaf\xC3\xA9 ", "ok\ncaf", "\xC3\xA9 "},
        {true, "caf\xE9 x\r", "caf\xC3\xA9 x", "\r"},
    };
    for (const auto& p : pieces) {
        std::string out;
        port::TerminalState state;
        state.convert_charset = p.convert;
        whois::append_visible_stream(p.piece, state, false, out);
        EXPECT_EQ(out, p.shown) << p.piece;
        EXPECT_EQ(state.held, p.held) << p.piece;
    }
}

// A line of any length costs bounded memory: what is held is decided once
// it is 16 KiB. What was shown as UTF-8 stays so; the line from where it
// proves not to be UTF-8 is read as Windows-1252, and a later line starts
// afresh.
TEST(TerminalText, LongLineDecidedWithBoundedMemory) {
    std::string utf8_e = "\xC3\xA9";
    std::string line;
    for (int i = 0; i < 100'000; ++i) line += utf8_e;
    std::string text = line + "\xE9\n" + line + "\n";
    std::string out;
    port::TerminalState state;
    state.convert_charset = true;
    std::size_t most_held = 0;
    for (std::size_t i = 0; i < text.size(); i += 4096) {
        whois::append_visible_stream(std::string_view(text).substr(i, 4096), state, false, out);
        most_held = std::max(most_held, state.held.size());
    }
    whois::append_visible_stream({}, state, true, out);
    EXPECT_LE(most_held, 16384U);
    EXPECT_EQ(out, stream_form(text, true, text.size() / 3, text.size() / 2));
    EXPECT_EQ(out.substr(0, 16384), line.substr(0, 16384));
    EXPECT_EQ(out.substr(out.size() - line.size() - 8), "\xC3\x83\xC2\xA9\xC3\xA9\n" + line + "\n");
}

} // namespace
