"""The faults the mutation check plants, one at a time, in a copy of the tree.

Each row: the file, the original text, the text that replaces it, why a
user would notice, and `within`: the function (or table) the original
stands in. The original is a few tokens, matched whatever the white space
between them, and must occur exactly once in that function (without
`within`: in the file); a function that has moved is found in the other
files of src/. A fault the suite cannot tell from the original carries
`same`: the reason the two behaviours cannot be told apart; it is then
reported as explained instead of as a survivor.
"""

from typing import NamedTuple


class Fault(NamedTuple):
    file: str
    original: str
    replacement: str
    why: str
    same: str = ""  # why no test can catch it, when that is so
    within: str = ""  # the function or table that holds the original


FAULTS = [
    # --- selection: which server an object goes to --------------------------------
    Fault("src/selection/classifier.cpp", "r.low <= n", "r.low < n",
          "the first AS number of a range goes to the wrong registry", within="first_in_range"),
    Fault("src/selection/classifier.cpp", "n <= r.high", "n < r.high",
          "the last AS number of a range goes to the wrong registry", within="first_in_range"),
    Fault("src/selection/classifier.cpp", "object[n - 1] == '.' ||", "",
          "a name typed with a trailing dot is sent with it", within="normalize_domain"),
    Fault("src/selection/classifier.cpp", "begins_with_folded(object.substr(object.size() - key.size()), key)",
          "object.ends_with(key)",
          "a domain in capitals no longer finds its server", within="domain_has_suffix"),
    Fault("src/selection/numbers.cpp", "part > 255", "part > 256",
          "an address with a part of 256 is taken for IPv4", within="parse_ipv4_loose"),
    Fault("src/selection/numbers.cpp", "&& !(items == 5 && last == '/')", "",
          "an IPv4 network with its length is no longer an address", within="parse_ipv4_loose"),
    Fault("src/selection/classifier.cpp",
          "if (object.find('@') != std::string_view::npos) return desig_unknown_kind;", "",
          "a mail address is looked up as a domain"),
    Fault("src/selection/numbers.cpp", "h[0] > 65535 || h[1] > 65535", "h[0] > 65535",
          "AS1.70000 is read as a 32-bit AS number", within="parse_asn_dotted"),
    Fault("src/selection/classifier.cpp", "65536u + d.ipv6_second", "65536u + (d.ipv6_second & 0xff00u)",
          "the last bits of an IPv6 prefix longer than 24 bits are ignored", within="ipv6_server"),
    Fault("src/selection/tables.cpp", "{2107, 2136,", "{2107, 2135,",
          "AS2136 goes to ARIN instead of the RIPE NCC", within="as16_rows"),
    Fault("src/selection/tunnel.cpp", "dotted(*g1 ^ 0xffff, *g2 ^ 0xffff)", "dotted(*g1, *g2)",
          "a Teredo address's endpoint is asked without undoing its obfuscation", within="convert_teredo"),
    Fault("src/selection/tunnel.cpp", "field < 5", "field < 4",
          "the Teredo endpoint is read from the wrong groups", within="convert_teredo"),

    # --- query: port 43, referrals, disclaimers, thin registries -------------------
    Fault("src/query/referral.cpp", "if (bare_ipv6) r += '[';", "",
          "a referto line naming a bare IPv6 address loses its port", within="referto_referral"),
    Fault("src/query/referral.cpp", "skip = 9;", "skip = 8;",
          "an rwhois:// referral is followed to a host name starting with a slash", within="referralserver_referral"),
    Fault("src/query/referral.cpp", '("/\\r\\n\\0", 4)', '("\\r\\n\\0", 3)',
          "a referral URL with a path names a host that does not exist", within="referralserver_referral"),
    Fault("src/query/referral.cpp", "|| holds_format_char(d)", "",
          "a referral host holding U+202E is followed", within="names_a_host"),
    Fault("src/query/referral.cpp", "b <= ' '", "b < ' '",
          "a referral to a host name with a blank is followed", within="names_a_host"),
    Fault("src/query/relay.cpp", "!st.referral && may_be_referral(piece)", "may_be_referral(piece)",
          "the last referral of an answer is followed instead of the first", within="relay_piece"),
    Fault("src/query/relay.cpp", "hide_is_inside(st.hide)", "hide_is_inside(st.hide) && st.hide > 0",
          "a disclaimer of the first row left open at the end is not reported", within="relay_query"),
    Fault("src/query/hide.cpp", "if (line.starts_with(end)) hide_state = HIDE_OFF;", "",
          "everything after a disclaimer is hidden too", within="hide_step"),
    Fault("src/query/hide.cpp", "hide_state = HIDE_OFF;\n        return 0; // the empty line",
          "hide_state = HIDE_OFF;\n        return 1; // the empty line",
          "the empty line that closes a disclaimer is hidden with it", within="hide_step"),
    Fault("src/query/referral_chain.cpp", "> limits::max_referrals", ">= limits::max_referrals",
          "the last allowed referral is refused", within="follow"),
    Fault("src/query/dispatch.cpp", "port.reset();", "",
          "the -p port is used for the server a referral names", within="handle_query"),
    Fault("src/query/dispatch.cpp", "port || !is_host_designator(designator)",
          "!is_host_designator(designator)",
          "with -p a HOST:PORT server name is split", within="hop_server"),
    Fault("src/query/dispatch.cpp", "!ripe && server != servers::core", "!ripe",
          "the warning about RIPE flags is shown for the one server that takes them", within="format_query"),
    Fault("src/query/dispatch.cpp", 'compare(0, 2, "ja")', 'compare(0, 1, "j")',
          "a LANG of another language starting with j gets Japanese answers", within="format_query"),
    Fault("src/query/dispatch.cpp", "object.substr(0, slash)", "object",
          "ARIN is sent a network with its length, which it does not take", within="format_query"),
    Fault("src/query/thin.cpp", "scan.state = 2;", "",
          "a later server line of a thin registry overrides the first", within="thin_scan_line"),
    Fault("src/query/referral.cpp", "if (!value.empty() && value.back() == '.') value.remove_suffix(1);", "",
          "a registrar server written as a full name with its root dot is not followed", within="registrar_host"),
    Fault("src/query/referral.cpp", "return labels >= 2;", "return labels >= 1;",
          "a single word in the server line is taken for a host", within="is_host_name"),
    Fault("src/query/thin.cpp", "int hide = initial_hide_state;", "int hide = HIDE_OFF;",
          "-H does not hide the registry's disclaimer", within="thin_query"),
    Fault("src/query/connect.cpp", "for (char& c : r.host) c = ascii_lower(c);", "",
          "a server name in capitals is not recognised as a built-in one", within="split_server_port"),

    # --- RDAP ---------------------------------------------------------------------
    Fault("src/port/http.cpp", 'url_scheme(current)', 'url_scheme(next)',
          "an https answer may send the lookup to plain http", within="http_fetch"),
    Fault("src/port/http.cpp", "if (redirects == http_max_redirects) {",
          "if (redirects == http_max_redirects + 1) {",
          "a sixth redirect is followed", within="http_fetch"),
    Fault("src/port/http.cpp", "if (redirects == http_max_redirects) {",
          "if (redirects + 1 == http_max_redirects) {",
          "the fifth redirect is refused", within="http_fetch"),
    Fault("src/port/url.cpp", "substr(0, slash + 1)", "substr(0, slash)",
          "a relative redirect loses its folder's slash", within="merge_paths"),
    Fault("src/query/rdap.cpp", "404 && first", "404 && (first || !first)",
          "a registrar's 404 after the registry's answer reads as no match", within="answer_failed"),
    Fault("src/base/cache.h", "return expires > now; }", "return expires > now - cache_max_seconds; }",
          "a stale bootstrap file is used for a day more", within="fresh"),
    Fault("src/base/cache.cpp", '|| cc.find("no-cache") != std::string::npos', "",
          "a bootstrap file the server marks no-cache is kept", within="cache_lifetime"),
    Fault("src/query/rdap.cpp", "related.empty() &&", "",
          "the last related link is followed instead of the first", within="read_links"),
    Fault("src/query/rdap_bootstrap.cpp", "if (at != 0 && name[at - 1] != '.') return -1;", "",
          "a bootstrap entry matches inside a label (\"est\" for example.test)", within="entry_score"),
    Fault("src/query/rdap_bootstrap.cpp", "if (port::url_scheme(s)", "if (chosen.empty() && port::url_scheme(s)",
          "an http base URL listed first wins over an https one", within="pick_url"),
    Fault("src/query/rdap_bootstrap.cpp", "std::int64_t{0xffffffff} - (*high - *low)", "0",
          "the first AS range listed wins instead of the narrowest", within="entry_score"),
    Fault("src/query/rdap_bootstrap.cpp", "len > o.prefix_len ||", "",
          "a bootstrap prefix longer than the network asked for is chosen", within="entry_score"),
    Fault("src/port/url.cpp", "c == '~'", "c == '~' || c == '/'",
          "a slash in a handle changes the URL's path", within="percent_encode_segment"),
    Fault("src/base/terminal_text.cpp", "b < 0x20 && b != '\\t'", "b < 0x1b && b != '\\t'",
          "an escape byte in an RDAP answer reaches the terminal", within="byte_forms"),
    Fault("src/query/rdap_render.cpp",
          'if (equal_ascii_folded(name, "tel") && value.rfind("tel:", 0) == 0) value.erase(0, 4);', "",
          "phone numbers are shown with their tel: scheme", within="vcard_value"),

    # --- asking IANA where the tables give up ---------------------------------------
    Fault("src/query/iana.cpp", "{refer_, whois_}", "{whois_, refer_}",
          "IANA's whois: line wins over its refer: line", within="answer"),
    Fault("src/query/iana_question.cpp", "lower(label);\n        return IanaQuestion{tld, tld, {}}",
          "lower(label);\n        return IanaQuestion{tld, std::string(object.text), {}}",
          "IANA is sent the whole domain name instead of its top-level label", within="domain_question"),
    Fault("src/query/iana_cache.cpp", "&& entry->expires <= now + cache_max_seconds", "",
          "a cached IANA answer dated far ahead is trusted for more than a day", within="iana_cache_read"),
    Fault("src/front/iana_step.cpp", "kept && kept->fresh", "kept",
          "an IANA answer more than a day old is used without asking IANA again", within="answer_for"),
    Fault("src/front/iana_step.cpp", "kept ? stale_stand_in(*kept, subject(q), error, now) : std::nullopt",
          "std::optional<IanaAnswer>()",
          "IANA out of reach ends the run although its answer is in the cache", within="answer_for"),
    Fault("src/query/iana_cache.cpp", "> iana_stale_seconds)", "> iana_stale_seconds * 1000)",
          "an IANA answer kept 25 years ago stands in when IANA is out of reach", within="stale_stand_in"),
    Fault("src/query/iana.cpp", "!record.is_record()", "!record.is_record() && total == 0",
          'a rate-limit notice from IANA is kept for a day as "no server is known"', within="answer_fault"),
    Fault("src/query/iana.cpp", "reader(s, idle, low_speed_rule())", "reader(s, idle)",
          "a trickling whois.iana.org holds the run", within="ask_iana"),

    # --- AS numbers and the empty object ------------------------------------------------
    Fault("src/selection/classifier.cpp", "return as32_server(asn.number);",
          "return as16_server(static_cast<std::uint16_t>(asn.number));",
          "a 32-bit AS number typed in decimal goes by its low 16 bits", within="decimal_as_server"),
    Fault("src/front/run.cpp",
          "bool empty_object = object.empty();\n    if (!opts.server && !empty_object) object = normalize_domain(object);",
          "if (!opts.server) object = normalize_domain(object);\n    bool empty_object = object.empty();",
          "whois . asks the RIPE NCC as if no object were given", within="run"),

    # --- the cache's trust checks ------------------------------------------------------
    Fault("src/port/files_posix.cpp", "st.st_uid == ::geteuid() &&", "",
          "a cache file owned by another user is trusted", within="is_private"),
    Fault("src/port/files_posix.cpp", "O_RDONLY | O_NOFOLLOW | O_NONBLOCK", "O_RDONLY | O_NONBLOCK",
          "a cache file that is a link to a file elsewhere is read", within="read_private_file"),
    Fault("src/port/files_posix.cpp", "O_RDONLY | O_NOFOLLOW | O_NONBLOCK", "O_RDONLY | O_NOFOLLOW",
          "a FIFO planted in the cache holds the run for ever", within="read_private_file"),
    Fault("src/port/files_posix.cpp", "::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST",
          "::mkdir(dir.c_str(), 0700) != 0 &&\n        (errno != EEXIST || (::unlink(dir.c_str()) == 0 && ::mkdir(dir.c_str(), 0700) != 0))",
          "a file of the user's where the cache folder goes is deleted", within="private_dir"),
    Fault("src/port/files_posix.cpp", "::mkdir(made.c_str(), 0700)", "::mkdir(made.c_str(), 0777)",
          "under umask 000 the ~/.cache the program makes is open to everyone", within="make_user_folders"),
    Fault("src/base/cache.cpp", "data && data->starts_with(cache_magic)", "true",
          "a link or FIFO of the user's at an entry's name is replaced", within="replaceable"),
    Fault("src/port/files_posix.cpp", "|| st.st_uid != ::geteuid()", "",
          "a cache folder owned by another user is used", within="private_dir"),
    Fault("src/query/rdap.cpp", "if (cached) {", "if (false) {",
          "a bootstrap server out of reach ends the run although a stale copy is cached", within="bootstrap_lookup"),

    # --- what a terminal is shown ---------------------------------------------------------
    Fault("src/base/text.h", "b <= 0x9F", "b <= 0x8F",
          "a C1 control such as CSI (U+009B) reaches the terminal", within="is_c1_tail"),
    Fault("src/base/terminal_text.cpp", "(b == '\\r' && !last && s.text[i + 1] == '\\n')", "b == '\\r'",
          "a lone carriage return reaches the terminal and overwrites the line", within="show_marked"),
    Fault("src/base/terminal_text.cpp", "(b == c1_lead || (b == '\\r' && s.line_ends))", "b == c1_lead",
          "a CR LF split between two reads shows as ^M", within="show_marked"),
    Fault("src/port/byte_marks.h", "_mm_cmpeq_epi8(v, del)", "_mm_cmpeq_epi8(zero, del)",
          "DEL in a long answer reaches the terminal", within="marked_bytes"),
    Fault("src/base/terminal_text.cpp", "cp1252 = s.text[end - 1] != '\\n';", "cp1252 = true;",
          "after an ISO-8859-1 line, the lines of UTF-8 show garbled on a terminal", within="show_lines"),
    Fault("src/port/charsets.h", "0x20AC, 0xFFFD,", "0x20AC, 0x0081,",
          "a byte Windows-1252 leaves undefined becomes a C1 control on the terminal", within="cp1252_high"),
    Fault("src/selection/idn.cpp", "!is_utf8(name)", "!is_utf8(name) && name.empty()",
          'a name typed in ISO-8859-1 gets a bare "string encoding error"', within="checked_ascii"),

    # --- options --------------------------------------------------------------------------
    Fault("src/front/run.cpp", 'ended.size() > 2 && ended.substr(0, 2) == "--"', "false",
          "a mistyped long option ends the options without a word", within="warn_unknown_long_option"),
    Fault("src/port/getopt.cpp", '{"-nobanner", "-accepteula"}', '{"-accepteula"}',
          "-nobanner is read as a cluster of flags"),

    # --- names typed with a trailing full stop -------------------------------------------
    Fault("src/selection/idn.cpp", "ascii.find_last_not_of('.') + 1", "ascii.size()",
          "a name ending in an ideographic full stop is refused or sent with its dot", within="checked_ascii"),

    # --- RDAP text: caps, fields, notices ---------------------------------------------------
    Fault("src/query/rdap_lines.cpp", "utf8_prefix(part, room)", "utf8_prefix(part, room + part.size())",
          "a value past its cap is shown whole", within="add_line"),
    Fault("src/query/rdap_lines.cpp", "(static_cast<unsigned char>(text[end]) & 0xC0) == 0x80", "false",
          "a value is cut inside a UTF-8 character", within="utf8_prefix"),
    Fault("src/query/rdap_render.cpp", "return equal_ascii_folded(t.text(), type)", "return t.text() == type",
          'a number typed "FAX" is shown as a phone', within="has_type"),
    Fault("src/query/rdap_render.cpp", "if (!hide_notices) add_texts(",
          "if (hide_notices || !hide_notices) add_texts(",
          "-H no longer hides the notices"),

    Fault("src/query/rdap_render.cpp", "i + 8 <= title.size()", "i + 8 < title.size()",
          "a remark titled REDACTED, or ending with the word, is labelled Remark", within="is_redaction"),

    # --- reading RDAP answers ----------------------------------------------------------------
    Fault("src/query/rdap_json.cpp", "good = at_ == s_.size();", "good = true;",
          "an answer with garbage after its JSON is shown", within="run"),
    Fault("src/query/rdap_json.cpp", "if (next_is(c == '[' ? ']' : '}')) return true;",
          "if (next_is(c == '[' ? ']' : '}')) {\n        left_ += sizeof(JsonDocument::Entry);\n        return true;\n    }",
          "an answer of empty arrays grows past its memory budget unrefused", within="open"),
    Fault("src/query/rdap_json.cpp", "end += *end == '\\\\' ? 2 : 1;", "end += 1;",
          "a value with an escaped quote is cut at it", within="raw_string_at"),

    # --- time limits, URLs, the server's words -----------------------------------------------
    Fault("src/port/common.cpp", "bytes_ >= rule_.min_bytes", "true",
          "a server that sends a byte now and then holds the run for ever", within="note"),
    Fault("src/port/common.cpp", "start_ = now; bytes_ = 0;", "start_ = now;",
          "a server that sends a fast first window and then trickles holds the run", within="note"),
    Fault("src/port/http_curl.cpp", "t->speed.note(fresh)", "t->speed.note(fresh) || body_now > 0",
          "an RDAP answer that has begun is never cut by the speed rule", within="on_progress"),
    Fault("src/port/url.cpp", "out.erase(last == std::string::npos ? 0 : last)", "static_cast<void>(last)",
          "a redirect to ../x keeps the folder it climbs out of", within="remove_dot_segments"),
    Fault("src/query/rdap_lines.cpp", "out += indent;", "out += indent.substr(0, 0);",
          "a server's second line of words on standard error passes for the program's own", within="indented_lines"),
    Fault("src/query/rdap.cpp", "code == std::to_string(status)", "code == std::to_string(status) && code.empty()",
          "an error code equal to the HTTP status is repeated", within="server_words"),

    # --- the run --------------------------------------------------------------------
    Fault("src/front/run.cpp", "opts.server ? normalize_domain(object) :", "",
          "--rdap -h URL asks for a name with its trailing dot", within="run"),
    Fault("src/front/run.cpp", "letter == 'v' ||", "",
          "-v TYPE without an object is a usage error", within="add_flag"),
    Fault("src/front/run.cpp", 'if (port::get_env("WHOIS_HIDE")) initial_hide_state = HIDE_WATCHING;', "",
          "WHOIS_HIDE no longer hides disclaimers", within="run"),
    Fault("src/front/run.cpp", "if (i > first) object += ' ';", "",
          "several operands are sent run together", within="join_operands"),
    Fault("src/front/run.cpp", "std::string(servers::ripe)", "std::string(choose_server(object))",
          "-q version goes to the default server instead of the RIPE NCC", within="starting_designator"),

    Fault("src/front/one_line.cpp", 'find_first_of("\\r\\n")', 'find_first_of("\\n")',
          "a CR in the object or a value is sent, ending the query line early", within="refuse_line_breaks"),
    Fault("src/selection/idn.cpp", 'object.find_first_of(" \\t@:")', 'object.find_first_of(" \\t:")',
          "--idn without -h converts a mail address as if it were a domain name", within="lookup_name_to_ascii"),

    # --- the port layer ---------------------------------------------------------------
    Fault("src/port/resolve.cpp", "ntohs(static_cast<std::uint16_t>(s->s_port))",
          "static_cast<std::uint16_t>(s->s_port)",
          "-p with a service name connects to the wrong port", within="tcp_service_port"),
    Fault("src/port/common.cpp", "status == 0 && err_lost ? 2 : status", "status",
          "a run whose messages were lost still ends with 0", within="exit_process"),
    Fault("src/port/common.cpp", "if (lf != nullptr) break;", "",
          "the line reader runs lines together", within="sock_gets"),
    Fault("src/port/connect.cpp", "next_start = Clock::now(); // a failed attempt hands over at once", "",
          "a refused address holds up the next one for the whole stagger", within="connect_first",
          same="only an attempt that was pending can fail later, and on loopback a refused connect fails at "
               "once; telling the two apart needs a network that answers late with a refusal"),
    Fault("src/port/getopt.cpp", "optarg = place; // argument attached to its letter",
          "optarg = argv[++optind]; // argument attached to its letter",
          "-hHOST with the host attached is read as two words", within="getopt"),

    # --- --json without --rdap ------------------------------------------------------------
    Fault("src/query/relay.cpp", "hide_line(st.hide, piece) != 0 || transcript_on()",
          "hide_line(st.hide, piece) != 0",
          "--json writes the answer's text before the document", within="relay_piece"),
    Fault("src/query/connect.cpp", "transcript_connected(host, port);", "",
          "--json runs two servers' answers together as one", within="open_connection"),
    Fault("src/query/transcript.cpp", "error_handler_t::replace", "error_handler_t::ignore",
          "--json drops the bytes of an answer that are not UTF-8", within="transcript_document"),
    Fault("src/front/run.cpp", "if (opts.server && port::is_http_url(*opts.server)) opts.rdap = true;", "",
          '-h https://... without --rdap ends with "Host http not found."', within="run"),
    Fault("src/port/http_curl.cpp", "api.version >= protocols_str_since", "false",
          "RDAP limits its protocols with the option libcurl deprecated", within="allow_http_only",
          same="libcurl 7.88 takes either form, and no older libcurl is installed to run the other branch"),
]
