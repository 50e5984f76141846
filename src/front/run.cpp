#include "run.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "port/port.h"
#include "query/dispatch.h"
#include "query/settings.h"
#include "selection/classifier.h"
#include "selection/idn.h"
#include "selection/servers.h"

#ifndef WHOIS_VERSION
#define WHOIS_VERSION "0.0.0"
#endif
#ifndef WHOIS_BUG_ADDRESS
#define WHOIS_BUG_ADDRESS "the project's issue tracker"
#endif

namespace whois {

namespace {

constexpr const char* optstring = "abBcdFg:Gh:Hi:KlLmMp:q:rRs:St:T:v:V:x";
constexpr std::string_view ripeflags = "abBcdFGKlLmMrRSx"; // passed on, no argument
constexpr std::string_view ripeflagsp = "gisTtvq";         // passed on with argument

// Status after a usage error. Plain --help is a success.
constexpr int usage_error_status = 2;

constexpr std::string_view usage_text =
    "Usage: whois [OPTION]... OBJECT...\n"
    "\n"
    "-l                     one level less specific lookup [RPSL only]\n"
    "-L                     find all Less specific matches\n"
    "-m                     find first level more specific matches\n"
    "-M                     find all More specific matches\n"
    "-c                     find the smallest match containing a mnt-irt attribute\n"
    "-x                     exact match [RPSL only]\n"
    "-d                     return DNS reverse delegation objects too [RPSL only]\n"
    "-i ATTR[,ATTR]...      do an inverse lookup for specified ATTRibutes\n"
    "-T TYPE[,TYPE]...      only look for objects of TYPE\n"
    "-K                     only primary keys are returned [RPSL only]\n"
    "-r                     turn off recursive lookups for contact information\n"
    "-R                     force to show local copy of the domain object even\n"
    "                       if it contains referral\n"
    "-a                     search all databases\n"
    "-s SOURCE[,SOURCE]...  search the database from SOURCE\n"
    "-g SOURCE:FIRST-LAST   find updates from SOURCE from serial FIRST to LAST\n"
    "-t TYPE                request template for object of TYPE ('all' for a list)\n"
    "-v TYPE                request verbose template for object of TYPE\n"
    "-q [version|sources|types]  query specified server info [RPSL only]\n"
    "-F                     fast raw output (implies -r)\n"
    "-h HOST                connect to server HOST\n"
    "-p PORT                connect to PORT\n"
    "-H                     hide legal disclaimers\n"
    "      --idn            send internationalised domain names in ASCII form\n"
    "      --verbose        explain what is being done\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n";

int usage(int status) {
    port::err_write(usage_text);
    return status;
}

// With --idn a domain name is looked up by its ASCII form. A name that has
// none ends the run like a fatal error, but by returning, so that nothing of
// the lookup has started.
constexpr int idn_error_status = 2;

bool make_ascii_object(std::string& object) {
    IdnResult r = object_to_ascii(object);
    if (!r.error.empty()) {
        port::err_write("Cannot convert " + object + " to an ASCII domain name: " + r.error + ".\n");
        return false;
    }
    object = std::move(r.ascii);
    return true;
}

} // namespace

int run(const std::vector<std::string>& args) {
    // getopt wants mutable C strings; these live as long as the run.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    std::optional<std::string> server;
    std::optional<std::string> port_text;
    bool no_object = false;
    bool idn = false;
    std::string flags; // grows as needed: every pass-through option is kept

    for (;;) {
        int word = port::optind;
        int ch = port::getopt(argc, argv.data(), optstring);
        if (ch <= 0) break;
        if (ch > 2 && ripeflags.find(static_cast<char>(ch)) != std::string_view::npos) {
            flags += '-';
            flags += static_cast<char>(ch);
            flags += ' ';
        } else if (ch > 2 && ripeflagsp.find(static_cast<char>(ch)) != std::string_view::npos) {
            flags += '-';
            flags += static_cast<char>(ch);
            flags += ' ';
            flags += port::optarg;
            flags += ' ';
            if (ch == 't' || ch == 'v' || ch == 'q') no_object = true;
        } else {
            switch (ch) {
            case 'h':
                server = port::optarg;
                break;
            case 'p':
                port_text = port::optarg;
                break;
            case 'H':
                hide_discl = HIDE_WATCHING;
                break;
            case 'V':
                client_tag = port::optarg; // points into words, alive for the run
                hide_discl = HIDE_WATCHING;
                break;
            case 2:
                verb = 1;
                break;
            case port::opt_idn:
                idn = true;
                break;
            case 1:
                port::err_write("Version " WHOIS_VERSION ".\n\nReport bugs to " WHOIS_BUG_ADDRESS ".\n");
                return 0;
            default: {
                // '?': --help is a request, anything else a usage error.
                bool help = port::optind == word + 1 &&
                            std::strcmp(argv[static_cast<std::size_t>(word)], "--help") == 0;
                return usage(help ? 0 : usage_error_status);
            }
            }
        }
    }

    if (port::optind >= argc && !no_object) return usage(usage_error_status);

    std::string object;
    if (!no_object) {
        for (int i = port::optind; i < argc; ++i) {
            if (i > port::optind) object += ' ';
            object += words[static_cast<std::size_t>(i)];
        }
    }

    if (port::get_env("WHOIS_HIDE")) hide_discl = HIDE_WATCHING;

    std::string designator;
    if (server) {
        designator = *server;
        if (idn && !make_ascii_object(object)) return idn_error_status;
    } else if (object.empty()) {
        designator = servers::ripe;
    } else {
        object = normalize_domain(object);
        if (idn && !make_ascii_object(object)) return idn_error_status;
        designator = whichwhois(object);
    }

    port::sock_startup();
    handle_query(designator, port_text, std::move(object), flags);
    port::sock_cleanup();
    return 0;
}

} // namespace whois
