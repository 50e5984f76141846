// RDAP text from a server: the object classifier and the bootstrap matcher
// on the first line, the reading and rendering of the rest as an answer.
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_common.h"
#include "route/rdap_bootstrap.h"
#include "rdap/rdap_json.h"
#include "rdap/rdap_render.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view in = fuzz::as_text(data, size);
    std::size_t nl = in.find('\n');
    std::string_view object = in.substr(0, nl);
    std::string_view body = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);

    whois::RdapObject o = whois::rdap_classify(object);
    FUZZ_CHECK((o.kind == whois::RdapKind::none) == o.path.empty());
    std::optional<std::string> base = whois::bootstrap_service(body, o);
    if (base && !base->empty()) FUZZ_CHECK(base->back() == '/');

    // A small budget, so that the reader's refusal is reached too.
    whois::JsonDocument doc;
    whois::AnswerRead read = whois::read_answer(body, doc, std::size_t{64} << 10);
    FUZZ_CHECK(read == whois::AnswerRead::ok || doc.root().kind() == whois::JsonKind::absent);
    // What the reader takes for JSON is what nlohmann's parser takes: one
    // value, UTF-8 strings, numbers a double holds, nothing after it. (That
    // parser stops at a NUL byte as at the end; this reader refuses the rest.)
    if (read != whois::AnswerRead::too_big && body.find('\0') == std::string_view::npos)
        FUZZ_CHECK((read == whois::AnswerRead::ok) == nlohmann::json::accept(body));
    const whois::JsonValue answer = doc.root();
    if (read == whois::AnswerRead::ok) {
        // Small caps, so that short inputs reach the cuts too.
        const whois::RenderCaps caps{64, 2048};
        std::string shown = whois::rdap_render(answer, false, caps);
        std::string hidden = whois::rdap_render(answer, true, caps);
        FUZZ_CHECK(hidden.size() <= shown.size());
        // The text cap holds, give or take the line that says it cut.
        FUZZ_CHECK(shown.size() <= caps.text + 80);
        // Every line is a label, ": " and a value, a continuation line
        // (indented), or a cut said in brackets; no line is blank.
        for (std::size_t at = 0; at < shown.size();) {
            std::size_t end = shown.find('\n', at);
            FUZZ_CHECK(end != std::string::npos && end > at);
            std::string_view line = std::string_view(shown).substr(at, end - at);
            std::size_t text = line.find_first_not_of(' ');
            FUZZ_CHECK(text != std::string_view::npos);
            FUZZ_CHECK(line.find(": ") != std::string_view::npos || text > 0 || line[0] == '[');
            // A TAB is kept as it is; every other control byte is shown visibly.
            for (char c : line) FUZZ_CHECK((static_cast<unsigned char>(c) >= 0x20 || c == '\t') && c != 0x7f);
            at = end + 1;
        }
    }
    return 0;
}
