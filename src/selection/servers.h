// Every WHOIS server the program names itself. Designators are compared as
// exact strings, so each server is spelled once, here, and used everywhere.
#pragma once

#include <string_view>

namespace whois::servers {

// Regional Internet registries.
inline constexpr std::string_view ripe = "whois.ripe.net";
inline constexpr std::string_view arin = "whois.arin.net";
inline constexpr std::string_view apnic = "whois.apnic.net";
inline constexpr std::string_view afrinic = "whois.afrinic.net";
inline constexpr std::string_view lacnic = "whois.lacnic.net";

// Routing registries and the old IPv6 test network.
inline constexpr std::string_view arin_rr = "rr.arin.net";
inline constexpr std::string_view sixbone = "whois.6bone.net";
inline constexpr std::string_view radb = "whois.radb.net";
inline constexpr std::string_view telstra = "whois.telstra.net";
inline constexpr std::string_view level3_rr = "rr.level3.net";
inline constexpr std::string_view ntt_rr = "rr.ntt.net";

// National registries that speak the RIPE dialect.
inline constexpr std::string_view fr = "whois.nic.fr";
inline constexpr std::string_view lu = "whois.dns.lu";
inline constexpr std::string_view ru = "whois.tcinet.ru";
inline constexpr std::string_view si = "whois.arnes.si";
inline constexpr std::string_view ug = "whois.co.ug";
inline constexpr std::string_view ir = "whois.nic.ir";
inline constexpr std::string_view ck = "whois.nic.ck";

// Servers whose query dialect is shaped specially.
inline constexpr std::string_view core = "whois.corenic.net";
inline constexpr std::string_view milnic = "whois.nic.mil";
inline constexpr std::string_view jpnic = "whois.nic.ad.jp";
inline constexpr std::string_view jprs = "whois.jprs.jp";

// Other national internet registries.
inline constexpr std::string_view krnic = "whois.kr";
inline constexpr std::string_view twnic = "whois.twnic.net.tw";

// Registrar and registry hosts named outside the tables.
inline constexpr std::string_view networksolutions = "whois.networksolutions.com";

// Thin registries: their answer names the registrar's server.
inline constexpr std::string_view thin_com_net = "whois.verisign-grs.com";
inline constexpr std::string_view thin_org = "whois.pir.org";
inline constexpr std::string_view thin_cc = "ccwhois.verisign-grs.com";

} // namespace whois::servers
