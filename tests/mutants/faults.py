"""The faults the mutation check plants, one at a time, in a copy of the tree.

Each row: the file, its exact original text (which must occur exactly once
in that file), the text that replaces it, and why a user would notice. A
fault the suite cannot tell from the original carries `same`: the reason
the two behaviours cannot be told apart; it is then reported as explained
instead of as a survivor.
"""

from typing import NamedTuple


class Fault(NamedTuple):
    file: str
    original: str
    replacement: str
    why: str
    same: str = ""  # why no test can catch it, when that is so


FAULTS = [
    # --- selection: which server an object goes to --------------------------------
    Fault("src/selection/classifier.cpp", "if (r.low <= n && n <= r.high) return r.server;",
          "if (r.low < n && n <= r.high) return r.server;",
          "the first AS number of a range goes to the wrong registry"),
    Fault("src/selection/classifier.cpp", "if (r.low <= n && n <= r.high) return r.server;",
          "if (r.low <= n && n < r.high) return r.server;",
          "the last AS number of a range goes to the wrong registry"),
    Fault("src/selection/classifier.cpp", "(object[n - 1] == '.' || object[n - 1] == ' '",
          "(object[n - 1] == ' '", "a name typed with a trailing dot is sent with it"),
    Fault("src/selection/classifier.cpp",
          "return begins_with_folded(object.substr(object.size() - key.size()), key) ? 1 : 0;",
          "return object.ends_with(key) ? 1 : 0;", "a domain in capitals no longer finds its server"),
    Fault("src/selection/classifier.cpp", "if (part > 255) return 0;", "if (part > 256) return 0;",
          "an address with a part of 256 is taken for IPv4"),
    Fault("src/selection/classifier.cpp", "if (items != 4 && !(items == 5 && last == '/')) return 0;",
          "if (items != 4) return 0;", "an IPv4 network with its length is no longer an address"),
    Fault("src/selection/classifier.cpp",
          "if (object.find('@') != std::string_view::npos) return desig_unknown_kind;", "",
          "a mail address is looked up as a domain"),
    Fault("src/selection/classifier.cpp", "if (h[0] > 65535 || h[1] > 65535) return 0;",
          "if (h[0] > 65535) return 0;", "AS1.70000 is read as a 32-bit AS number"),
    Fault("src/selection/classifier.cpp", "std::uint32_t v = first * 65536u + second;",
          "std::uint32_t v = first * 65536u + (second & 0xff00u);",
          "the last bits of an IPv6 prefix longer than 24 bits are ignored"),
    Fault("src/selection/tunnel.cpp", "return dotted(*g1 ^ 0xffff, *g2 ^ 0xffff);", "return dotted(*g1, *g2);",
          "a Teredo address's endpoint is asked without undoing its obfuscation"),
    Fault("src/selection/tunnel.cpp", "for (int field = 0; field < 5; ++field)",
          "for (int field = 0; field < 4; ++field)", "the Teredo endpoint is read from the wrong groups"),

    # --- query: port 43, referrals, disclaimers, thin registries -------------------
    Fault("src/query/referral.cpp", "if (bare_ipv6) r += '[';", "",
          "a referto line naming a bare IPv6 address loses its port"),
    Fault("src/query/referral.cpp", "std::size_t skip = 9;", "std::size_t skip = 8;",
          "an rwhois:// referral is followed to a host name starting with a slash"),
    Fault("src/query/referral.cpp", 'candidate.find_first_of(std::string_view("/\\r\\n\\0", 4))',
          'candidate.find_first_of(std::string_view("\\r\\n\\0", 3))',
          "a referral URL with a path names a host that does not exist"),
    Fault("src/query/referral.cpp", "if (b <= ' ' || b == 0x7f) return false;",
          "if (b < ' ' || b == 0x7f) return false;", "a referral to a host name with a blank is followed"),
    Fault("src/query/relay.cpp", "if (!st.referral && (piece.front() == '%' || piece.front() == 'R')) {",
          "if (piece.front() == '%' || piece.front() == 'R') {",
          "the last referral of an answer is followed instead of the first"),
    Fault("src/query/relay.cpp", "if (st.hide >= 0)", "if (st.hide > 0)",
          "a disclaimer of the first row left open at the end is not reported"),
    Fault("src/query/hide.cpp", "if (line.starts_with(end)) hide_state = HIDE_OFF;", "",
          "everything after a disclaimer is hidden too"),
    Fault("src/query/hide.cpp", "        hide_state = HIDE_OFF;\n        return 0; // the empty line",
          "        hide_state = HIDE_OFF;\n        return 1; // the empty line",
          "the empty line that closes a disclaimer is hidden with it"),
    Fault("src/query/dispatch.cpp", "if (++referrals > limits::max_referrals) {",
          "if (++referrals >= limits::max_referrals) {", "the last allowed referral is refused"),
    Fault("src/query/dispatch.cpp", "        port.reset();\n", "",
          "the -p port is used for the server a referral names"),
    Fault("src/query/dispatch.cpp", "if (port || !is_host_designator(designator)) return designator;",
          "if (!is_host_designator(designator)) return designator;",
          "with -p a HOST:PORT server name is split"),
    Fault("src/query/dispatch.cpp", "if (!ripe && server != servers::core)", "if (!ripe)",
          "the warning about RIPE flags is shown for the one server that takes them"),
    Fault("src/query/dispatch.cpp", 'lang->compare(0, 2, "ja") != 0', 'lang->compare(0, 1, "j") != 0',
          "a LANG of another language starting with j gets Japanese answers"),
    Fault("src/query/dispatch.cpp", "q += object.substr(0, slash);", "q += object;",
          "ARIN is sent a network with its length, which it does not take"),
    Fault("src/query/thin.cpp", "            scan.state = 2;\n", "",
          "a later server line of a thin registry overrides the first"),
    Fault("src/query/thin.cpp", "if (!value.empty() && value.back() == '.') value.remove_suffix(1);", "",
          "a registrar server written as a full name with its root dot is not followed"),
    Fault("src/query/thin.cpp", "return labels >= 2;", "return labels >= 1;",
          "a single word in the server line is taken for a host"),
    Fault("src/query/thin.cpp", "int hide = hide_discl;", "int hide = HIDE_OFF;",
          "-H does not hide the registry's disclaimer"),
    Fault("src/query/connect.cpp", "for (char& c : r.host) c = ascii_lower(c);", "",
          "a server name in capitals is not recognised as a built-in one"),

    # --- RDAP ---------------------------------------------------------------------
    Fault("src/port/http.cpp", "bool secure = current.rfind(\"https://\", 0) == 0;",
          "bool secure = next.rfind(\"https://\", 0) == 0;", "an https answer may send the lookup to plain http"),
    Fault("src/port/http.cpp", "if (redirects == http_max_redirects) {",
          "if (redirects == http_max_redirects + 1) {", "a sixth redirect is followed"),
    Fault("src/port/http.cpp", "if (redirects == http_max_redirects) {",
          "if (redirects + 1 == http_max_redirects) {", "the fifth redirect is refused"),
    Fault("src/port/http.cpp", "rest.substr(0, slash + 1);", "rest.substr(0, slash);",
          "a relative redirect loses its folder's slash"),
    Fault("src/query/rdap.cpp", "if (r->status == 404 && hop == 0) {", "if (r->status == 404) {",
          "a registrar's 404 after the registry's answer reads as no match"),
    Fault("src/query/rdap.cpp", "if (expires <= now) return std::nullopt;",
          "if (expires <= now - max_cache_seconds) return std::nullopt;",
          "a stale bootstrap file is used for a day more"),
    Fault("src/query/rdap.cpp", ' || cc.find("no-cache") != std::string::npos', "",
          "a bootstrap file the server marks no-cache is kept"),
    Fault("src/query/rdap.cpp", "} else if (rel == \"related\" && related.empty() && is_url(href) &&",
          "} else if (rel == \"related\" && is_url(href) &&",
          "the last related link is followed instead of the first"),
    Fault("src/query/rdap_bootstrap.cpp", "        if (at != 0 && name[at - 1] != '.') return -1;\n", "",
          "a bootstrap entry matches inside a label (\"est\" for example.test)"),
    Fault("src/query/rdap_bootstrap.cpp", 'if (s.rfind("https://", 0) == 0) {',
          'if (chosen.empty() && s.rfind("https://", 0) == 0) {',
          "an http base URL listed first wins over an https one"),
    Fault("src/query/rdap_bootstrap.cpp", "return std::int64_t{0xffffffff} - (*high - *low);", "return 0;",
          "the first AS range listed wins instead of the narrowest"),
    Fault("src/query/rdap_bootstrap.cpp", "if (len > o.prefix_len || !same_prefix(addr, o.ip, len)) return -1;",
          "if (!same_prefix(addr, o.ip, len)) return -1;",
          "a bootstrap prefix longer than the network asked for is chosen"),
    Fault("src/query/rdap_bootstrap.cpp", "c == '.' || c == '_' || c == '~';",
          "c == '.' || c == '_' || c == '~' || c == '/';", "a slash in a handle changes the URL's path",
          same="an object with a slash is never taken for a handle (rdap_classify turns it away before the "
               "path is built), so the slash is never encoded either way"),
    Fault("src/query/rdap_render.cpp", "for (char c : text) out_ += static_cast<unsigned char>(c) < 0x20 ||",
          "for (char c : text) out_ += static_cast<unsigned char>(c) < 0x1b ||",
          "an escape byte in an RDAP answer reaches the terminal"),
    Fault("src/query/rdap_render.cpp", "if (value.rfind(\"tel:\", 0) == 0) value.erase(0, 4);", "",
          "phone numbers are shown with their tel: scheme"),

    # --- the run --------------------------------------------------------------------
    Fault("src/front/run.cpp", "std::string rdap_name = opts.server ? normalize_domain(object) : object;",
          "std::string rdap_name = object;", "--rdap -h URL asks for a name with its trailing dot"),
    Fault("src/front/run.cpp", "if (letter == 't' || letter == 'v' || letter == 'q') opts.no_object = true;",
          "if (letter == 't' || letter == 'q') opts.no_object = true;", "-v TYPE without an object is a usage error"),
    Fault("src/front/run.cpp", "    if (port::get_env(\"WHOIS_HIDE\")) hide_discl = HIDE_WATCHING;\n", "",
          "WHOIS_HIDE no longer hides disclaimers"),
    Fault("src/front/run.cpp", "        if (i > first) object += ' ';\n", "",
          "several operands are sent run together"),
    Fault("src/front/run.cpp", "    if (object.empty()) return std::string(servers::ripe);\n", "",
          "-q version goes to the default server instead of the RIPE NCC"),

    # --- the port layer ---------------------------------------------------------------
    Fault("src/port/posix.cpp", "return ntohs(static_cast<std::uint16_t>(s->s_port));",
          "return static_cast<std::uint16_t>(s->s_port);", "-p with a service name connects to the wrong port"),
    Fault("src/port/common.cpp", "backend::end_process(status == 0 && err_lost ? 2 : status);",
          "backend::end_process(status);", "a run whose messages were lost still ends with 0"),
    Fault("src/port/common.cpp", "        if (lf != nullptr) break;\n", "",
          "the line reader runs lines together"),
    Fault("src/port/connect.cpp", "        next_start = Clock::now(); // a failed attempt hands over at once\n", "",
          "a refused address holds up the next one for the whole stagger",
          same="only an attempt that was pending can fail later, and on loopback a refused connect fails at "
               "once; telling the two apart needs a network that answers late with a refusal"),
    Fault("src/port/getopt.cpp", "optarg = place; // argument attached to its letter",
          "optarg = argv[++optind]; // argument attached to its letter",
          "-hHOST with the host attached is read as two words"),
]
