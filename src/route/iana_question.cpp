/*
 * Decides whether IANA should be asked about an object that the tables gave up on, and with what
 * text. iana_question_for looks at the Target first. It acts only on a table choice with an
 * unknown-kind or unknown-allocation notice. For unknown kind, domain_question builds the question
 * from the domain's top-level label, converting a non-ASCII label through domain_to_ascii. For
 * unknown allocation, an IPv4, IPv6 or AS-number object is sent as typed with an empty tld. The
 * string overload describes the object first and then takes the same path.
 */
#include "iana_question.h"

#include <algorithm>

#include "base/text.h"
#include "base/errors.h"
#include "rdap_bootstrap.h"
#include "selection/idn.h"
#include "selection/object.h"

namespace whois {

namespace {

bool is_ascii_letter(char c) { return ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z'; }

bool is_ldh(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-'; }

// An A-label as a top-level label: "xn--" and letters, digits, hyphens.
bool is_a_label(std::string_view label) {
    // The size must exceed 4, so a bare "xn--" is refused. The prefix is compared case-folded, so
    // "XN--P1AI" passes and lower() then gives "xn--p1ai".
    return label.size() > 4 && equal_ascii_folded(label.substr(0, 4), "xn--") &&
           std::all_of(label.begin(), label.end(), is_ldh);
}

bool has_non_ascii(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string lower(std::string_view s) {
    std::string out;
    for (char c : s) out += ascii_lower(c);
    return out;
}

// A domain name's top-level label: letters, an A-label, or a label in
// another script that converts to one. Nothing when the object is no
// domain name.
Result<std::optional<IanaQuestion>> domain_question(const ObjectDescription& object) {
    if (object.kind != ObjectKind::domain) return std::nullopt;
    std::string_view label = object.top_label;
    if (label.empty()) return std::nullopt;
    if (std::all_of(label.begin(), label.end(), is_ascii_letter) || is_a_label(label)) {
        std::string tld = lower(label);
        return IanaQuestion{tld, tld};
    }
    // A pure-ASCII label that is neither letters nor an A-label, such as "123" or "a_b", gets no
    // question.
    if (!has_non_ascii(label)) return std::nullopt;
    IdnResult r = domain_to_ascii(label);
    // A conversion error is a Failure, not an empty optional, so the caller sees why.
    if (!r.error.empty()) return cannot_convert(label, r.error);
    // The converted form must pass the same letters-or-A-label test as an ASCII label did.
    if (!std::all_of(r.ascii.begin(), r.ascii.end(), is_ascii_letter) && !is_a_label(r.ascii))
        return std::nullopt;
    std::string tld = lower(r.ascii);
    return IanaQuestion{tld, tld};
}

} // namespace

Result<std::optional<IanaQuestion>> iana_question_for(std::string_view object, const Target& tables) {
    return iana_question_for(describe_object(object), tables);
}

Result<std::optional<IanaQuestion>> iana_question_for(const ObjectDescription& object, const Target& tables) {
    // Only a designator chosen from the tables leads to a question.
    if (tables.chosen_by != ChosenBy::table) return std::nullopt;
    if (tables.notice == Notice::unknown_kind) return domain_question(object);
    if (tables.notice != Notice::unknown_alloc) return std::nullopt;
    ObjectKind kind = object.kind;
    if (kind != ObjectKind::ipv4 && kind != ObjectKind::ipv6 && kind != ObjectKind::autnum)
        return std::nullopt;
    return std::optional<IanaQuestion>(IanaQuestion{std::string(object.text), {}});
}

} // namespace whois
