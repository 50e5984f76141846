// Written here because libidn2 has no way to ask for them: its STD3 flag
// drops the offending characters instead of refusing the name ("a_b.ü"
// becomes "ab.xn--tda"), and it applies the Bidi Rule to each label on its
// own, never to the other labels of a name that has a right-to-left one.
#include "idn_rules.h"

#include <cstdint>
#include <vector>

#include "base/text.h"

namespace whois {

namespace {

// The blocks whose letters are right-to-left (bidi classes R, AL, AN):
// Hebrew to Arabic Extended, the Hebrew and Arabic presentation forms, and
// the right-to-left ranges of the supplementary planes.
struct CpRange {
    std::uint32_t first, last;
};
constexpr CpRange rtl_blocks[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF},
};

// The labels of a name; a final empty label (the root) is left out.
std::vector<std::string_view> labels_of(std::string_view name) {
    std::vector<std::string_view> labels;
    for (std::size_t from = 0;;) {
        std::size_t dot = name.find('.', from);
        if (dot == std::string_view::npos) {
            labels.push_back(name.substr(from));
            return labels;
        }
        labels.push_back(name.substr(from, dot - from));
        from = dot + 1;
        if (from == name.size()) return labels;
    }
}

// True when the UTF-8 label has a code point of a right-to-left block.
bool is_rtl_label(std::string_view label) {
    for (std::size_t i = 0; i < label.size();) {
        auto lead = static_cast<unsigned char>(label[i]);
        std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n && i + k < label.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(label[i + k]) & 0x3F);
        for (const CpRange& r : rtl_blocks)
            if (cp >= r.first && cp <= r.last) return true;
        i += n;
    }
    return false;
}

bool is_ldh(char c) {
    return is_ascii_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z') || c == '-';
}

// Why one label of the ASCII form is no LDH label, or "". Hyphens at its
// ends are libidn2's to refuse.
std::string ldh_fault(std::string_view label) {
    if (label.empty()) return "the name has an empty label";
    for (char c : label)
        if (!is_ldh(c))
            return "label \"" + std::string(label) +
                   "\" has a character other than a letter, digit or hyphen";
    return {};
}

} // namespace

std::string converted_name_fault(std::string_view ascii, std::string_view unicode) {
    for (std::string_view label : labels_of(ascii))
        if (std::string fault = ldh_fault(label); !fault.empty()) return fault;
    std::vector<std::string_view> labels = labels_of(unicode);
    bool bidi_name = false;
    for (std::string_view label : labels) bidi_name = bidi_name || is_rtl_label(label);
    if (!bidi_name) return {};
    // Bidi Rule 1 (RFC 5893): a label begins with a letter. libidn2 checks
    // the right-to-left labels whole; a left-to-right one can only break it
    // here by beginning with a digit.
    for (std::string_view label : labels)
        if (!label.empty() && is_ascii_digit(label.front()))
            return "label \"" + std::string(label) +
                   "\" begins with a digit in a name with a right-to-left label";
    return {};
}

} // namespace whois
