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
inline constexpr std::string_view si = "whois.arnes.si";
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

// Generic top-level domains.
inline constexpr std::string_view iana = "whois.iana.org"; // .int and .arpa
inline constexpr std::string_view edu = "whois.educause.edu";
inline constexpr std::string_view gov = "whois.dotgov.gov"; // also .fed.us
inline constexpr std::string_view aero = "whois.aero";
inline constexpr std::string_view asia = "whois.nic.asia";
inline constexpr std::string_view biz = "whois.nic.biz";
inline constexpr std::string_view cat = "whois.nic.cat";
inline constexpr std::string_view coop = "whois.nic.coop";
inline constexpr std::string_view info = "whois.nic.info";
inline constexpr std::string_view jobs = "whois.nic.jobs";
inline constexpr std::string_view mobi = "whois.nic.mobi";
inline constexpr std::string_view museum = "whois.nic.museum";
inline constexpr std::string_view name = "whois.nic.name";
inline constexpr std::string_view pro = "whois.nic.pro";
inline constexpr std::string_view travel = "whois.nic.travel";

// Second-level zones with a registry of their own.
inline constexpr std::string_view centralnic = "whois.centralnic.com"; // .uk.com, .gb.net, ...
inline constexpr std::string_view za_net = "whois.za.net";
inline constexpr std::string_view za_org = "whois.za.org";
inline constexpr std::string_view eu_org = "whois.eu.org";
inline constexpr std::string_view co_ca = "whois.co.ca";
inline constexpr std::string_view edu_cn = "whois.edu.cn";
inline constexpr std::string_view uk_co = "whois.uk.co";
inline constexpr std::string_view co_pl = "whois.co.pl";
inline constexpr std::string_view edu_ru = "whois.informika.ru";
inline constexpr std::string_view janet = "whois.ja.net"; // .ac.uk and .gov.uk
inline constexpr std::string_view ac_za = "whois.ac.za";
inline constexpr std::string_view gov_za = "whois.gov.za";

// Registries shared by several country-code domains.
inline constexpr std::string_view adamsnames = "whois.adamsnames.tc";      // .gd .ms .tc .vg
inline constexpr std::string_view channelisles = "whois.channelisles.net"; // .gg .je

// Country-code domains (servers that other rules single out stand above).
inline constexpr std::string_view ac = "whois.nic.ac";
inline constexpr std::string_view ae = "whois.aeda.net.ae";
inline constexpr std::string_view af = "whois.nic.af";
inline constexpr std::string_view ag = "whois.nic.ag";
inline constexpr std::string_view ai = "whois.nic.ai";
inline constexpr std::string_view am = "whois.amnic.net";
inline constexpr std::string_view as = "whois.nic.as";
inline constexpr std::string_view at = "whois.nic.at";
inline constexpr std::string_view au = "whois.auda.org.au";
inline constexpr std::string_view be = "whois.dns.be";
inline constexpr std::string_view bg = "whois.register.bg";
inline constexpr std::string_view bj = "whois.nic.bj";
inline constexpr std::string_view br = "whois.registro.br";
inline constexpr std::string_view bz = "whois.afilias-grs.info";
inline constexpr std::string_view ca = "whois.cira.ca";
inline constexpr std::string_view cd = "whois.nic.cd";
inline constexpr std::string_view ch = "whois.nic.ch";
inline constexpr std::string_view ci = "whois.nic.ci";
inline constexpr std::string_view cl = "whois.nic.cl";
inline constexpr std::string_view cn = "whois.cnnic.cn";
inline constexpr std::string_view cx = "whois.nic.cx";
inline constexpr std::string_view cz = "whois.nic.cz";
inline constexpr std::string_view de = "whois.denic.de";
inline constexpr std::string_view dj = "whois.nic.dj";
inline constexpr std::string_view dk = "whois.punktum.dk";
inline constexpr std::string_view dm = "whois.nic.dm";
inline constexpr std::string_view ee = "whois.tld.ee";
inline constexpr std::string_view eu = "whois.eu";
inline constexpr std::string_view fi = "whois.fi";
inline constexpr std::string_view fj = "whois.usp.ac.fj";
inline constexpr std::string_view gf = "whois.nplus.gf";
inline constexpr std::string_view gp = "whois.nic.gp";
inline constexpr std::string_view gs = "whois.nic.gs";
inline constexpr std::string_view hk = "whois.hkirc.hk";
inline constexpr std::string_view hm = "whois.registry.hm";
inline constexpr std::string_view hu = "whois.nic.hu";
inline constexpr std::string_view id = "whois.id";
inline constexpr std::string_view ie = "whois.weare.ie";
inline constexpr std::string_view il = "whois.isoc.org.il";
inline constexpr std::string_view in = "whois.registry.in";
inline constexpr std::string_view io = "whois.nic.io";
inline constexpr std::string_view is = "whois.isnic.is";
inline constexpr std::string_view it = "whois.nic.it";
inline constexpr std::string_view ke = "whois.kenic.or.ke";
inline constexpr std::string_view kg = "whois.kg";
inline constexpr std::string_view kp = "whois.kcce.kp";
inline constexpr std::string_view kz = "whois.nic.kz";
inline constexpr std::string_view la = "whois.nic.la";
inline constexpr std::string_view li = "whois.nic.li";
inline constexpr std::string_view lk = "whois.nic.lk";
inline constexpr std::string_view lt = "whois.domreg.lt";
inline constexpr std::string_view lv = "whois.nic.lv";
inline constexpr std::string_view mm = "whois.nic.mm";
inline constexpr std::string_view mn = "whois.nic.mn";
inline constexpr std::string_view mq = "whois.mediaserv.net";
inline constexpr std::string_view mx = "whois.mx";
inline constexpr std::string_view my = "whois.mynic.my";
inline constexpr std::string_view na = "whois.na-nic.com.na";
inline constexpr std::string_view nc = "whois.nc";
inline constexpr std::string_view nf = "whois.nic.nf";
inline constexpr std::string_view nl = "whois.domain-registry.nl";
inline constexpr std::string_view no = "whois.norid.no";
inline constexpr std::string_view nu = "whois.iis.nu";
inline constexpr std::string_view nz = "whois.irs.net.nz";
inline constexpr std::string_view pe = "kero.yachay.pe";
inline constexpr std::string_view pl = "whois.dns.pl";
inline constexpr std::string_view pt = "whois.dns.pt";
inline constexpr std::string_view pw = "whois.nic.pw";
inline constexpr std::string_view ro = "whois.rotld.ro";
inline constexpr std::string_view sa = "whois.nic.net.sa";
inline constexpr std::string_view sb = "whois.nic.net.sb";
inline constexpr std::string_view se = "whois.iis.se";
inline constexpr std::string_view sg = "whois.sgnic.sg";
inline constexpr std::string_view sh = "whois.nic.sh";
inline constexpr std::string_view sk = "whois.sk-nic.sk";
inline constexpr std::string_view sr = "whois.register.sr";
inline constexpr std::string_view st = "whois.nic.st";
inline constexpr std::string_view tf = "whois.nic.tf";
inline constexpr std::string_view th = "whois.thnic.co.th";
inline constexpr std::string_view tj = "whois.nic.tj";
inline constexpr std::string_view tk = "whois.dot.tk";
inline constexpr std::string_view tl = "whois.nic.tl";
inline constexpr std::string_view tm = "whois.nic.tm";
inline constexpr std::string_view to = "whois.tonic.to";
inline constexpr std::string_view tp = "whois.nic.tp";
inline constexpr std::string_view tr = "whois.nic.tr";
inline constexpr std::string_view tv = "whois.nic.tv";
inline constexpr std::string_view ua = "whois.ua";
inline constexpr std::string_view uk = "whois.nic.uk";
inline constexpr std::string_view us = "whois.nic.us";
inline constexpr std::string_view uy = "whois.nic.org.uy";
inline constexpr std::string_view uz = "whois.cctld.uz";
inline constexpr std::string_view vc = "whois.nic.vc";
inline constexpr std::string_view ve = "whois.nic.ve";
inline constexpr std::string_view wf = "whois.nic.wf";
inline constexpr std::string_view ws = "whois.website.ws";
inline constexpr std::string_view yt = "whois.nic.yt";

// Registrars and other holders of handles.
inline constexpr std::string_view gandi = "whois.gandi.net";
inline constexpr std::string_view afilias = "whois.afilias.net"; // -lrms handles, not .info
inline constexpr std::string_view uanic = "whois.com.ua";        // -uanic handles, not .ua
inline constexpr std::string_view sixxs = "whois.sixxs.net";

} // namespace whois::servers
