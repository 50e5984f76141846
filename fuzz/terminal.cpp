// The visible form of any bytes: nothing a terminal obeys is left, line
// ends survive, and a stream shows the same however it is cut, with lines
// that are not UTF-8 converted or not.
#include <algorithm>

#include "base/terminal_text.h"
#include "fuzz_common.h"

namespace {

// True when shown holds a byte a terminal would act on: a C0 control other
// than TAB and the allowed line ends, DEL, or a C1 control in UTF-8.
bool obeyed(std::string_view shown, bool line_ends) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto b = static_cast<unsigned char>(shown[i]);
        bool next_lf = i + 1 < shown.size() && shown[i + 1] == '\n';
        if (b == '\t' || (line_ends && (b == '\n' || (b == '\r' && next_lf)))) continue;
        if (b < 0x20 || b == 0x7F) return true;
        if (b == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0 &&
            static_cast<unsigned char>(shown[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte says where the stream is cut; the rest is the text.
    std::size_t cut = data[0] % size;
    std::string_view text = fuzz::as_text(data + 1, size - 1);
    cut = cut < text.size() ? cut : text.size();

    std::string value;
    whois::append_visible(text, value);
    FUZZ_CHECK(!obeyed(value, false));

    for (bool convert : {false, true}) {
        port::TerminalState state;
        state.convert_charset = convert;
        std::string whole;
        whois::append_visible_stream(text, state, true, whole);
        FUZZ_CHECK(state.held.empty());
        FUZZ_CHECK(!obeyed(whole, true));
        // Only controls and charsets change: as many LF as sent.
        FUZZ_CHECK(std::count(whole.begin(), whole.end(), '\n') ==
                   std::count(text.begin(), text.end(), '\n'));

        port::TerminalState cut_state;
        cut_state.convert_charset = convert;
        std::string pieces;
        whois::append_visible_stream(text.substr(0, cut), cut_state, false, pieces);
        FUZZ_CHECK(cut_state.held.size() <= (convert ? 16384 : 1));
        whois::append_visible_stream(text.substr(cut), cut_state, true, pieces);
        FUZZ_CHECK(pieces == whole);
    }
    return 0;
}
