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
          "return begins_with_folded(object.substr(object.size() - key.size()), key);",
          "return object.ends_with(key);", "a domain in capitals no longer finds its server"),
    Fault("src/selection/numbers.cpp", "if (part > 255) return 0;", "if (part > 256) return 0;",
          "an address with a part of 256 is taken for IPv4"),
    Fault("src/selection/numbers.cpp", "if (items != 4 && !(items == 5 && last == '/')) return 0;",
          "if (items != 4) return 0;", "an IPv4 network with its length is no longer an address"),
    Fault("src/selection/classifier.cpp",
          "if (object.find('@') != std::string_view::npos) return desig_unknown_kind;", "",
          "a mail address is looked up as a domain"),
    Fault("src/selection/numbers.cpp", "if (h[0] > 65535 || h[1] > 65535) return 0;",
          "if (h[0] > 65535) return 0;", "AS1.70000 is read as a 32-bit AS number"),
    Fault("src/selection/classifier.cpp", "std::uint32_t v = d.ipv6_first * 65536u + d.ipv6_second;",
          "std::uint32_t v = d.ipv6_first * 65536u + (d.ipv6_second & 0xff00u);",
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
    Fault("src/query/relay.cpp", "if (!st.referral && may_be_referral(piece)) {",
          "if (may_be_referral(piece)) {",
          "the last referral of an answer is followed instead of the first"),
    Fault("src/query/relay.cpp", "&& st.hide.is_inside())", "&& st.hide.is_inside() && st.hide.row > 0)",
          "a disclaimer of the first row left open at the end is not reported"),
    Fault("src/query/hide.cpp", "if (line.starts_with(end)) hide_state = HideMode::off;", "",
          "everything after a disclaimer is hidden too"),
    Fault("src/query/hide.cpp", "        hide_state = HideMode::off;\n        return false; // the empty line",
          "        hide_state = HideMode::off;\n        return true; // the empty line",
          "the empty line that closes a disclaimer is hidden with it"),
    Fault("src/query/referral_chain.cpp", "if (++followed_ > limits::max_referrals)",
          "if (++followed_ >= limits::max_referrals)", "the last allowed referral is refused"),
    Fault("src/front/lookup.cpp", "return target_of(next, std::nullopt, ChosenBy::referral);",
          "return target_of(next, t.port, ChosenBy::referral);",
          "the -p port is used for the server a referral names"),
    Fault("src/selection/target.cpp", "} else if (!port) {", "} else if (true) {",
          "with -p a HOST:PORT server name is split"),
    Fault("src/query/dispatch.cpp", "if (!ripe && server != servers::core)", "if (!ripe)",
          "the warning about RIPE flags is shown for the one server that takes them"),
    Fault("src/query/dispatch.cpp", 'lang->compare(0, 2, "ja") != 0', 'lang->compare(0, 1, "j") != 0',
          "a LANG of another language starting with j gets Japanese answers"),
    Fault("src/query/dispatch.cpp", "q += object.substr(0, slash);", "q += object;",
          "ARIN is sent a network with its length, which it does not take"),
    Fault("src/query/thin.cpp", "        scan.state = ThinScanState::server_found;\n", "",
          "a later server line of a thin registry overrides the first"),
    Fault("src/query/referral.cpp", "if (!value.empty() && value.back() == '.') value.remove_suffix(1);", "",
          "a registrar server written as a full name with its root dot is not followed"),
    Fault("src/query/referral.cpp", "return labels >= 2;", "return labels >= 1;",
          "a single word in the server line is taken for a host"),
    Fault("src/query/thin.cpp", "    RelayState st;\n", "    RelayState st;\n    st.hide = HideMode::off;\n",
          "-H does not hide the registry's disclaimer"),
    Fault("src/selection/target.cpp", "for (char& c : r.host) c = ascii_lower(c);", "",
          "a server name in capitals is not recognised as a built-in one"),

    # --- RDAP ---------------------------------------------------------------------
    Fault("src/port/http.cpp", 'url_scheme(next) == "http" && url_scheme(current) == "https"',
          'url_scheme(next) == "http" && url_scheme(next) == "https"',
          "an https answer may send the lookup to plain http"),
    Fault("src/port/http.cpp", "if (redirects == http_max_redirects) {",
          "if (redirects == http_max_redirects + 1) {", "a sixth redirect is followed"),
    Fault("src/port/http.cpp", "if (redirects == http_max_redirects) {",
          "if (redirects + 1 == http_max_redirects) {", "the fifth redirect is refused"),
    Fault("src/port/url.cpp", "base.path.substr(0, slash + 1)", "base.path.substr(0, slash)",
          "a relative redirect loses its folder's slash"),
    Fault("src/query/rdap.cpp", "if (r.status == 404 && first)", "if (r.status == 404 && (first || !first))",
          "a registrar's 404 after the registry's answer reads as no match"),
    Fault("src/base/cache.h", "return expires > now; }", "return expires > now - cache_max_seconds; }",
          "a stale bootstrap file is used for a day more"),
    Fault("src/base/cache.cpp", ' || cc.find("no-cache") != std::string::npos', "",
          "a bootstrap file the server marks no-cache is kept"),
    Fault("src/query/rdap.cpp", '} else if (rel == "related" && related.empty() &&',
          '} else if (rel == "related" &&',
          "the last related link is followed instead of the first"),
    Fault("src/query/rdap_bootstrap.cpp", "        if (at != 0 && name[at - 1] != '.') return -1;\n", "",
          "a bootstrap entry matches inside a label (\"est\" for example.test)"),
    Fault("src/query/rdap_bootstrap.cpp", 'if (port::url_scheme(s) == "https") {',
          'if (chosen.empty() && port::url_scheme(s) == "https") {',
          "an http base URL listed first wins over an https one"),
    Fault("src/query/rdap_bootstrap.cpp", "return std::int64_t{0xffffffff} - (*high - *low);", "return 0;",
          "the first AS range listed wins instead of the narrowest"),
    Fault("src/query/rdap_bootstrap.cpp", "range->prefix_len > o.prefix_len ||", "false ||",
          "a bootstrap prefix longer than the network asked for is chosen"),
    Fault("src/port/url.cpp", "c == '.' || c == '_' || c == '~') {",
          "c == '.' || c == '_' || c == '~' || c == '/') {", "a slash in a handle changes the URL's path"),
    Fault("src/base/terminal_text.cpp", "} else if ((b < 0x20 || b == 0x7F)", "} else if ((b < 0x1b || b == 0x7F)",
          "an escape byte in an RDAP answer reaches the terminal"),
    Fault("src/query/rdap_render.cpp",
          'if (equal_ascii_folded(name, "tel") && value.rfind("tel:", 0) == 0) value.erase(0, 4);',
          "",
          "phone numbers are shown with their tel: scheme"),

    # --- asking IANA where the tables give up ---------------------------------------
    Fault("src/query/iana.cpp", "for (const std::optional<std::string>& named : {refer_, whois_})",
          "for (const std::optional<std::string>& named : {whois_, refer_})",
          "IANA's whois: line wins over its refer: line"),
    Fault("src/query/iana_question.cpp",
          "std::string tld = lower(label);\n        return IanaQuestion{tld, tld};",
          "std::string tld = lower(label);\n        return IanaQuestion{tld, std::string(object.text)};",
          "IANA is sent the whole domain name instead of its top-level label"),
    Fault("src/query/iana_cache.cpp", "bool fresh = entry->fresh(now) && entry->expires <= now + cache_max_seconds;",
          "bool fresh = entry->fresh(now);",
          "a cached IANA answer dated far ahead is trusted for more than a day"),
    Fault("src/front/iana_step.cpp", "if (kept && kept->fresh) {", "if (kept) {",
          "an IANA answer more than a day old is used without asking IANA again"),
    Fault("src/front/iana_step.cpp", "        if (!kept)\n", "        if (true)\n",
          "IANA out of reach ends the run although its answer is in the cache"),

    # --- AS numbers and the empty object ------------------------------------------------
    Fault("src/selection/classifier.cpp", "        return as32_server(asn.number);",
          "        return as16_server(static_cast<std::uint16_t>(asn.number));",
          "a 32-bit AS number typed in decimal goes by its low 16 bits"),
    Fault("src/front/run.cpp",
          "    r.empty_object = object.empty();\n"
          "    if (!opts.server && !r.empty_object) object = normalize_domain(object);",
          "    if (!opts.server) object = normalize_domain(object);\n    r.empty_object = object.empty();",
          "whois . asks the RIPE NCC as if no object were given"),

    # --- the cache's trust checks ------------------------------------------------------
    Fault("src/port/files_posix.cpp", "return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;",
          "return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;", "a cache file owned by another user is trusted"),
    Fault("src/port/files_posix.cpp", "O_RDONLY | O_NOFOLLOW | O_NONBLOCK", "O_RDONLY | O_NONBLOCK",
          "a cache file that is a link to a file elsewhere is read"),
    Fault("src/port/files_posix.cpp", "O_RDONLY | O_NOFOLLOW | O_NONBLOCK", "O_RDONLY | O_NOFOLLOW",
          "a FIFO planted in the cache holds the run for ever"),
    Fault("src/port/files_posix.cpp", "!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;",
          "!S_ISDIR(st.st_mode)) return false;", "a cache folder owned by another user is used"),
    Fault("src/query/rdap.cpp", "    if (cached) {\n", "    if (false) {\n",
          "a bootstrap server out of reach ends the run although a stale copy is cached"),

    # --- what a terminal is shown ---------------------------------------------------------
    Fault("src/base/text.h", "return b >= 0x80 && b <= 0x9F; }", "return b >= 0x80 && b <= 0x8F; }",
          "a C1 control such as CSI (U+009B) reaches the terminal"),
    Fault("src/base/terminal_text.cpp", "(b == '\\r' && !last && text[i + 1] == '\\n')", "b == '\\r'",
          "a lone carriage return reaches the terminal and overwrites the line"),
    Fault("src/base/terminal_text.cpp", "(b == c1_lead || (b == '\\r' && line_ends))", "b == c1_lead",
          "a CR LF split between two reads shows as ^M"),

    # --- options --------------------------------------------------------------------------
    Fault("src/front/run.cpp", "if (ended.size() > 2 && ended.substr(0, 2) == \"--\")", "if (false)",
          "a mistyped long option ends the options without a word"),
    Fault("src/port/getopt.cpp", '{"-nobanner", "-accepteula"}', '{"-accepteula"}',
          "-nobanner is read as a cluster of flags"),

    # --- names typed with a trailing full stop -------------------------------------------
    Fault("src/selection/idn.cpp", "if (trim_dots) ascii.resize(ascii.find_last_not_of('.') + 1);",
          "if (trim_dots) ascii.resize(ascii.size());",
          "a name ending in an ideographic full stop is refused or sent with its dot"),

    # --- RDAP text: caps, fields, notices ---------------------------------------------------
    Fault("src/query/rdap_lines.cpp", "std::string_view shown = utf8_prefix(part, room);",
          "std::string_view shown = utf8_prefix(part, room + part.size());", "a value past its cap is shown whole"),
    Fault("src/query/rdap_lines.cpp", "(static_cast<unsigned char>(text[end]) & 0xC0) == 0x80", "false",
          "a value is cut inside a UTF-8 character"),
    Fault("src/query/rdap_render.cpp",
          "if (t->is_string()) return equal_ascii_folded(t->get_ref<const std::string&>(), type);",
          "if (t->is_string()) return t->get_ref<const std::string&>() == type;",
          "a number typed \"FAX\" is shown as a phone"),
    Fault("src/query/rdap_render.cpp",
          "void rdap_render(const json& answer, bool hide_notices, const TextSink& write, RenderCaps caps) {\n",
          "void rdap_render(const json& given, bool hide_notices, const TextSink& write, RenderCaps caps) {\n"
          "    json answer = given;\n    if (hide_notices && answer.is_object()) answer.erase(\"remarks\");\n",
          "-H hides an object's remarks with the notices"),

    # --- time limits, URLs, the server's words -----------------------------------------------
    Fault("src/port/common.cpp", "bool enough = bytes_ >= rule_.min_bytes;", "bool enough = true;",
          "a server that sends a byte now and then holds the run for ever"),
    Fault("src/port/url.cpp", "out.erase(last == std::string::npos ? 0 : last);", "static_cast<void>(last);",
          "a redirect to ../x keeps the folder it climbs out of"),
    Fault("src/query/rdap.cpp", "if (code == std::to_string(status)) code.clear();",
          "if (code == std::to_string(status) && code.empty()) code.clear();",
          "an error code equal to the HTTP status is repeated"),

    # --- the road loop: steps and their outcomes -------------------------------------
    Fault("src/query/relay.cpp", "Failure silent = failed.value_or(Failure{{}, 0});",
          "Failure silent = failed.value_or(Failure{{}, 2});",
          "a server that closes at once without a byte ends the run with status 2"),
    Fault("src/front/lookup.cpp", "return server_target(next, t.port, ChosenBy::thin_registry);",
          "return server_target(next, std::nullopt, ChosenBy::thin_registry);",
          "the registrar a thin registry names is asked on 43 although -p names its port"),
    Fault("src/front/iana_step.cpp", "return target_of(a->server, tables.port, ChosenBy::iana);",
          "return target_of(a->server, std::nullopt, ChosenBy::iana);",
          "-p is not used for the server IANA names"),
    Fault("src/base/errors.cpp", "if (text.empty() || text.back() != '.') text += '.';", "",
          "system errors (connect:, read:, write:) lose their full stop"),
    Fault("src/query/thin.cpp", "verbose_query(t.host, thin_query_line(d, object));", "",
          "--verbose no longer names the thin registry or its query"),

    # --- the run --------------------------------------------------------------------
    Fault("src/front/run.cpp", "ascii_object(opts.server ? normalize_domain(object) : object, true)",
          "ascii_object(object, true)", "--rdap -h URL asks for a name with its trailing dot"),
    Fault("src/front/run.cpp", "if (letter == 't' || letter == 'v' || letter == 'q') opts.no_object = true;",
          "if (letter == 't' || letter == 'q') opts.no_object = true;", "-v TYPE without an object is a usage error"),
    Fault("src/front/run.cpp", "    if (port::get_env(\"WHOIS_HIDE\")) initial_hide_state = HideMode::watching;\n", "",
          "WHOIS_HIDE no longer hides disclaimers"),
    Fault("src/front/run.cpp", "        if (i > first) object += ' ';\n", "",
          "several operands are sent run together"),
    Fault("src/front/lookup.cpp", "if (r.empty_object) return target_of(servers::ripe, r.port, ChosenBy::table);",
          "if (r.empty_object) return target_of(choose_server(r.object), r.port, ChosenBy::table);",
          "-q version goes to the default server instead of the RIPE NCC"),

    # --- the port layer ---------------------------------------------------------------
    Fault("src/port/resolve.cpp", "return ntohs(static_cast<std::uint16_t>(s->s_port));",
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
