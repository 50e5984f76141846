// The disclaimer filter over a sequence of lines (split after each line
// feed). The first byte chooses the starting state. Every step is checked
// against the state table, and against a model read from disclaimer_markers.
#include "port43/hide.h"
#include "fuzz_common.h"

namespace {

// One step of the state table, from the rows of disclaimer_markers.
bool model_step(whois::HideState& state, std::string_view line) {
    using whois::disclaimer_markers;
    if (state == whois::HideMode::off) return false;
    if (state == whois::HideMode::watching) {
        for (std::size_t r = 0; r < disclaimer_markers.size(); ++r) {
            if (fuzz::starts_with(line, disclaimer_markers[r].start)) {
                state = whois::HideState::inside(r);
                return true;
            }
        }
        return false;
    }
    std::string_view end = disclaimer_markers[state.row].end;
    if (!end.empty()) {
        if (fuzz::starts_with(line, end)) state = whois::HideMode::off;
        return true;
    }
    if (line[0] == '\n' || line[0] == '\r' || line[0] == '\0') {
        state = whois::HideMode::off;
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t rows = whois::disclaimer_markers.size();
    std::size_t first = data[0] % (rows + 2);
    whois::HideState state = first == 0   ? whois::HideState(whois::HideMode::off)
                             : first == 1 ? whois::HideState(whois::HideMode::watching)
                                          : whois::HideState::inside(first - 2);
    whois::HideState model = state;

    for (std::string_view line : fuzz::pieces(fuzz::as_text(data + 1, size - 1), 2000)) {
        whois::HideState before = state;
        bool hidden = whois::hide_line(state, line);
        FUZZ_CHECK(state == whois::HideMode::off || state == whois::HideMode::watching ||
                   (state.is_inside() && state.row < rows));
        if (before == whois::HideMode::off) FUZZ_CHECK(!hidden && state == whois::HideMode::off);
        if (before == whois::HideMode::watching)
            FUZZ_CHECK(state == before ? !hidden : state.is_inside() && hidden);
        if (before.is_inside()) FUZZ_CHECK(state == before || state == whois::HideMode::off);
        bool expected = model_step(model, line);
        FUZZ_CHECK(hidden == expected);
        FUZZ_CHECK(state == model);
    }
    return 0;
}
