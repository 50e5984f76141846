// The disclaimer filter over a sequence of lines (split after each line
// feed). The first byte chooses the starting state. Every step is checked
// against the state table, and against a model read from hide_strings.
#include "port43/hide.h"
#include "fuzz_common.h"

namespace {

// One step of the state table, from the rows of hide_strings.
int model_step(int& state, std::string_view line) {
    using whois::hide_strings;
    if (state == whois::HIDE_OFF) return 0;
    if (state == whois::HIDE_WATCHING) {
        for (std::size_t r = 0; r < hide_strings.size(); ++r) {
            if (fuzz::starts_with(line, hide_strings[r].start)) {
                state = static_cast<int>(2 * r);
                return 1;
            }
        }
        return 0;
    }
    std::string_view end = hide_strings[static_cast<std::size_t>(state / 2)].end;
    if (!end.empty()) {
        if (fuzz::starts_with(line, end)) state = whois::HIDE_OFF;
        return 1;
    }
    if (line[0] == '\n' || line[0] == '\r' || line[0] == '\0') {
        state = whois::HIDE_OFF;
        return 0;
    }
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    const int rows = static_cast<int>(whois::hide_strings.size());
    int first = data[0] % (rows + 2);
    int state = first == 0 ? whois::HIDE_OFF : first == 1 ? whois::HIDE_WATCHING : 2 * (first - 2);
    int model = state;

    for (std::string_view line : fuzz::pieces(fuzz::as_text(data + 1, size - 1), 2000)) {
        int before = state;
        int hidden = whois::hide_line(state, line);
        FUZZ_CHECK(hidden == 0 || hidden == 1);
        FUZZ_CHECK(state == whois::HIDE_OFF || state == whois::HIDE_WATCHING ||
                   (state >= 0 && state < 2 * rows && state % 2 == 0));
        if (before == whois::HIDE_OFF) FUZZ_CHECK(hidden == 0 && state == whois::HIDE_OFF);
        if (before == whois::HIDE_WATCHING)
            FUZZ_CHECK(state == before ? hidden == 0 : state >= 0 && hidden == 1);
        if (before >= 0) FUZZ_CHECK(state == before || state == whois::HIDE_OFF);
        int expected = model_step(model, line);
        FUZZ_CHECK(hidden == expected);
        FUZZ_CHECK(state == model);
    }
    return 0;
}
