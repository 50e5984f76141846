// Server designators: either a host name (first byte 32 or above) or a
// one-byte dispatch code, optionally followed by text that belongs to it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "base/text.h"

namespace whois {

enum DesigCode : unsigned char {
    DESIG_DEFAULT = 0,       // WHOIS_SERVER, else ARIN's server
    DESIG_WEB_ONLY = 1,      // rest of the designator is a web address
    DESIG_MESSAGE = 2,       // rest of the designator is a message
    DESIG_NO_SERVER = 3,     // the TLD has no whois server
    DESIG_THIN_COM_NET = 4,  // thin registry of .com and .net
    DESIG_UNKNOWN_KIND = 5,  // nothing known for this kind of object
    DESIG_UNKNOWN_ALLOC = 6, // unknown AS number or IP network
    DESIG_THIN_ORG = 7,      // thin registry of .org
    DESIG_THIN_CC = 9,       // thin registry of .cc
    DESIG_6TO4 = 10,         // 6to4 IPv6 address
    DESIG_TEREDO = 11,       // Teredo IPv6 address
};

// A code as a one-byte designator.
template <DesigCode code>
inline constexpr char code_byte = static_cast<char>(code);
template <DesigCode code>
inline constexpr std::string_view code_designator{&code_byte<code>, 1};

// The codes that stand alone, as designators.
inline constexpr std::string_view desig_default{};
inline constexpr std::string_view desig_no_server = code_designator<DESIG_NO_SERVER>;
inline constexpr std::string_view desig_thin_com_net = code_designator<DESIG_THIN_COM_NET>;
inline constexpr std::string_view desig_unknown_kind = code_designator<DESIG_UNKNOWN_KIND>;
inline constexpr std::string_view desig_unknown_alloc = code_designator<DESIG_UNKNOWN_ALLOC>;
inline constexpr std::string_view desig_thin_org = code_designator<DESIG_THIN_ORG>;
inline constexpr std::string_view desig_thin_cc = code_designator<DESIG_THIN_CC>;
inline constexpr std::string_view desig_6to4 = code_designator<DESIG_6TO4>;
inline constexpr std::string_view desig_teredo = code_designator<DESIG_TEREDO>;

// The byte that opens a web-only designator; the address follows it.
inline constexpr std::string_view web_only_prefix = code_designator<DESIG_WEB_ONLY>;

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
constexpr bool designator_carries_text(unsigned char code) {
    return code == DESIG_WEB_ONLY || code == DESIG_MESSAGE;
}

// The code of a designator; an empty designator is code 0.
constexpr unsigned char designator_code(std::string_view d) {
    return d.empty() ? 0 : static_cast<unsigned char>(d.front());
}

} // namespace whois
