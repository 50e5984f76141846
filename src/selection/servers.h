// The WHOIS servers that code, tests or several table rows name. Designators
// are compared as exact strings, so each server is spelled once: here, or,
// when a single table row is all that names it, in that row
// (tests/hosts.py checks that no host is spelled twice).
#pragma once

#include <string_view>

namespace whois::servers {

// Regional Internet registries.
inline constexpr std::string_view ripe = "whois.ripe.net";
inline constexpr std::string_view arin = "whois.arin.net";
inline constexpr std::string_view apnic = "whois.apnic.net";
inline constexpr std::string_view afrinic = "whois.afrinic.net";
inline constexpr std::string_view lacnic = "whois.lacnic.net";

// Registries of address space and AS numbers beyond the five regional ones.
inline constexpr std::string_view aunic = "whois.aunic.net";              // handles ending in -ar
inline constexpr std::string_view v6nic = "whois.v6nic.net";              // 43.0.0.0/8
inline constexpr std::string_view ntt_rwhois = "rwhois.gin.ntt.net:4321"; // RWhois, not port 43

// Routing registries and the old IPv6 test network.
inline constexpr std::string_view arin_rr = "rr.arin.net";
inline constexpr std::string_view sixbone = "whois.6bone.net";
inline constexpr std::string_view radb = "whois.radb.net";
inline constexpr std::string_view telstra = "whois.telstra.net";
inline constexpr std::string_view level3_rr = "rr.level3.net";
inline constexpr std::string_view ntt_rr = "rr.ntt.net";

// National registries that speak the RIPE dialect.
inline constexpr std::string_view fr = "whois.nic.fr";
inline constexpr std::string_view restena = "whois.restena.lu"; // Luxembourg's research network
inline constexpr std::string_view ru = "whois.tcinet.ru";
inline constexpr std::string_view ug = "whois.co.ug";
inline constexpr std::string_view ir = "whois.nic.ir";
inline constexpr std::string_view ck = "whois.nic.ck";

// The .lu registry answers in the plain dialect.
inline constexpr std::string_view lu = "whois.dns.lu";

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

// Generic top-level domains with more than one row.
inline constexpr std::string_view iana = "whois.iana.org"; // .int and .arpa
inline constexpr std::string_view gov = "whois.nic.gov";   // also .fed.us
inline constexpr std::string_view coop = "whois.nic.coop";

// Second-level zones with a registry of their own.
inline constexpr std::string_view centralnic = "whois.centralnic.com"; // .uk.com, .gb.net, ...
inline constexpr std::string_view za_net = "whois.za.net";
inline constexpr std::string_view eu_org = "whois.eu.org";
inline constexpr std::string_view edu_ru = "whois.informika.ru";
inline constexpr std::string_view janet = "whois.ja.net"; // .ac.uk and .gov.uk
inline constexpr std::string_view ac_za = "whois.ac.za";

// Registries shared by several country-code domains.
inline constexpr std::string_view mediaserv = "whois.mediaserv.net";                   // .gf .mq
inline constexpr std::string_view identity_digital = "whois.identitydigital.services"; // .gi .vc

// Country-code domains whose server also takes handles or is named by tests.
inline constexpr std::string_view at = "whois.nic.at";
inline constexpr std::string_view br = "whois.registro.br";
inline constexpr std::string_view cn = "whois.cnnic.cn";
inline constexpr std::string_view cz = "whois.nic.cz";
inline constexpr std::string_view de = "whois.denic.de";
inline constexpr std::string_view dk = "whois.punktum.dk";
inline constexpr std::string_view id = "whois.id";
inline constexpr std::string_view il = "whois.isoc.org.il";
inline constexpr std::string_view is = "whois.isnic.is";
inline constexpr std::string_view it = "whois.nic.it";
inline constexpr std::string_view kg = "whois.kg";
inline constexpr std::string_view no = "whois.norid.no";
inline constexpr std::string_view ro = "whois.rotld.ro";
inline constexpr std::string_view sg = "whois.sgnic.sg";
inline constexpr std::string_view uk = "whois.nic.uk";
inline constexpr std::string_view us = "whois.nic.us";
inline constexpr std::string_view uy = "whois.nic.org.uy";

// Holders of handles.
inline constexpr std::string_view afilias = "whois.afilias.net"; // -lrms handles, not .info

} // namespace whois::servers
