// Server designators: either a host name (first byte 32 or above) or a
// one-byte dispatch code, optionally followed by text that belongs to it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "base/text.h"

namespace whois {

// The codes a designator can carry in its first byte.
enum class DesigCode : unsigned char {
    default_server = 0, // WHOIS_SERVER, else ARIN's server
    web_only = 1,       // rest of the designator is a web address
    message = 2,        // rest of the designator is a message
    no_server = 3,      // the TLD has no whois server
    thin_com_net = 4,   // thin registry of .com and .net
    unknown_kind = 5,   // nothing known for this kind of object
    unknown_alloc = 6,  // unknown AS number or IP network
    thin_org = 7,       // thin registry of .org
    thin_cc = 9,        // thin registry of .cc
    six_to_four = 10,   // 6to4 IPv6 address
    teredo = 11,        // Teredo IPv6 address
};

// A code as a one-byte designator.
template <DesigCode code>
inline constexpr char code_byte = static_cast<char>(code);
template <DesigCode code>
inline constexpr std::string_view code_designator{&code_byte<code>, 1};

// The codes that stand alone, as designators.
inline constexpr std::string_view desig_default{};
inline constexpr std::string_view desig_no_server = code_designator<DesigCode::no_server>;
inline constexpr std::string_view desig_thin_com_net = code_designator<DesigCode::thin_com_net>;
inline constexpr std::string_view desig_unknown_kind = code_designator<DesigCode::unknown_kind>;
inline constexpr std::string_view desig_unknown_alloc = code_designator<DesigCode::unknown_alloc>;
inline constexpr std::string_view desig_thin_org = code_designator<DesigCode::thin_org>;
inline constexpr std::string_view desig_thin_cc = code_designator<DesigCode::thin_cc>;
inline constexpr std::string_view desig_6to4 = code_designator<DesigCode::six_to_four>;
inline constexpr std::string_view desig_teredo = code_designator<DesigCode::teredo>;

// The byte that opens a web-only designator; the address follows it.
inline constexpr std::string_view web_only_prefix = code_designator<DesigCode::web_only>;

// An address as a template argument, so that each web-only designator has
// static storage of its own.
template <std::size_t N>
struct WebAddress {
    char text[N]; // NUL-terminated
    // Implicit, so that a row can write web_only<"https://...">.
    // cppcheck-suppress noExplicitConstructor
    constexpr WebAddress(const char (&address)[N]) { std::copy_n(address, N, text); }
};

template <WebAddress address>
inline constexpr auto web_only_bytes = [] {
    std::array<char, sizeof address.text> bytes{}; // the prefix, then the address without its NUL
    bytes[0] = web_only_prefix[0];
    std::copy_n(address.text, sizeof address.text - 1, bytes.begin() + 1);
    return bytes;
}();

// The web-only designator for an address: web_only<"https://nic.example/">.
template <WebAddress address>
inline constexpr std::string_view web_only{web_only_bytes<address>.data(), web_only_bytes<address>.size()};

// True when the designator names a host rather than carrying a code.
constexpr bool is_host_designator(std::string_view d) {
    return !d.empty() && static_cast<unsigned char>(d.front()) >= 32;
}

// True for the codes whose designator goes on with text of its own.
constexpr bool designator_carries_text(DesigCode code) {
    return code == DesigCode::web_only || code == DesigCode::message;
}

// The code of a designator; an empty designator is code 0.
constexpr DesigCode designator_code(std::string_view d) {
    return d.empty() ? DesigCode::default_server : static_cast<DesigCode>(d.front());
}

} // namespace whois
