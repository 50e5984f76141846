#include "run.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "base/cache.h"
#include "base/errors.h"
#include "lookup.h"
#include "one_line.h"
#include "port/options.h"
#include "port/process.h"
#include "port/streams.h"
#include "port/url.h"
#include "base/settings.h"
#include "base/transcript.h"
#include "selection/classifier.h"
#include "selection/idn.h"

#ifndef WHOIS_VERSION
#define WHOIS_VERSION "0.0.0"
#endif
#ifndef WHOIS_BUG_ADDRESS
#define WHOIS_BUG_ADDRESS "the project's issue tracker"
#endif

namespace whois {

namespace {

constexpr const char* optstring = "abBcdFg:Gh:Hi:KlLmMp:q:rRs:St:T:v:V:x";
constexpr std::string_view flags_without_argument = "abBcdFGKlLmMrRSx"; // passed on, no argument
constexpr std::string_view flags_with_argument = "gisTtvq";             // passed on with argument

// Status after a usage error. Plain --help is a success.
constexpr int usage_error_status = 2;

// Follows "Usage: " and the name the program was started by.
constexpr std::string_view usage_text =
    " [OPTION]... OBJECT...\n"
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
    "      --rdap           look the object up over RDAP (also WHOIS_RDAP)\n"
    "      --json           write the lookup as JSON, answers as received\n"
    "      --idn            send internationalised domain names in ASCII form\n"
    "      --verbose        explain what is being done\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Objects, environment and exit status: see whois(1), or README.txt on Windows.\n";

// The command as the user typed it: "whois", or "whois-lookup" where a
// package installs it so; without its folder and Windows' ".exe".
std::string command_name = "whois";

void set_command_name(std::string_view argv0) {
    std::size_t slash = argv0.find_last_of("/\\");
    if (slash != std::string_view::npos) argv0.remove_prefix(slash + 1);
    if (argv0.size() > 4) {
        std::string ext(argv0.substr(argv0.size() - 4));
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".exe") argv0.remove_suffix(4);
    }
    if (!argv0.empty()) command_name = argv0;
}

int usage(int status) {
    port::err_write("Usage: " + command_name + std::string(usage_text));
    return status;
}

// What the options ask for, apart from the process-wide settings.
struct RunOptions {
    std::optional<std::string> server;
    std::optional<std::string> port_text;
    bool no_object = false;
    std::string flags; // grows as needed: every pass-through option is kept
    bool rdap = false;
    bool json_output = false;
    bool idn = false;
};

// Appends a pass-through option to the flags string. False when the letter
// is not one.
bool add_flag(RunOptions& opts, int ch) {
    if (port::is_long_option(ch)) return false;
    char letter = static_cast<char>(ch);
    bool takes_arg = flags_with_argument.find(letter) != std::string_view::npos;
    if (!takes_arg && flags_without_argument.find(letter) == std::string_view::npos) return false;
    opts.flags += '-';
    opts.flags += letter;
    opts.flags += ' ';
    if (takes_arg) {
        opts.flags += port::optarg;
        opts.flags += ' ';
        if (letter == 't' || letter == 'v' || letter == 'q') opts.no_object = true;
    }
    return true;
}

// The scan ends at a word that begins with "--" and is no long option, and
// consumes it. A mistyped option would then change the lookup unseen, so it
// is named; "--" alone ends the options silently. word is where the call that
// ended the scan began.
void warn_unknown_long_option(char* const* argv, int word) {
    if (port::optind != word + 1) return; // the scan stopped in front of an operand
    std::string_view ended = argv[word];
    if (ended.size() > 2 && ended.substr(0, 2) == "--")
        port::err_write("Warning: unknown option " + std::string(ended) + " ignored.\n");
}

// Scans the options. Returns the exit status when the run ends with them
// (version, usage), nothing when the lookup goes on.
std::optional<int> scan_options(int argc, char* const* argv, RunOptions& opts) {
    for (;;) {
        int word = port::optind;
        int ch = port::getopt(argc, argv, optstring);
        if (ch <= 0) {
            warn_unknown_long_option(argv, word);
            return std::nullopt;
        }
        if (add_flag(opts, ch)) continue;
        switch (ch) {
        case port::opt_ignored:
            break;
        case 'h':
            opts.server = port::optarg;
            break;
        case 'p':
            opts.port_text = port::optarg;
            break;
        case 'H':
            initial_hide_state = HideMode::watching;
            break;
        case 'V':
            client_tag = port::optarg; // points into the caller's words, alive for the run
            initial_hide_state = HideMode::watching;
            break;
        case port::opt_verbose:
            verbose_mode = true;
            break;
        case port::opt_rdap:
            opts.rdap = true;
            break;
        case port::opt_json:
            opts.json_output = true;
            break;
        case port::opt_idn:
            opts.idn = true;
            break;
        case port::opt_version:
            port::err_write("Version " WHOIS_VERSION ".\n\nReport bugs to " WHOIS_BUG_ADDRESS ".\n");
            return 0;
        default: {
            // '?': --help is a request, anything else a usage error.
            bool help = port::optind == word + 1 && std::strcmp(argv[word], "--help") == 0;
            return usage(help ? 0 : usage_error_status);
        }
        }
    }
}

// The operands from first on, joined with single blanks.
std::string join_operands(const std::vector<std::string>& words, std::size_t first) {
    std::string object;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first) object += ' ';
        object += words[i];
    }
    return object;
}

// A domain name is looked up by its ASCII form (always over RDAP, with --idn
// on port 43); a name that has none fails before anything of the lookup has
// started. trim: the name is a normalised one, whose trailing dots go,
// whichever kind of full stop they were typed as.
Result<std::string> ascii_object(const std::string& object, bool trim) {
    IdnResult r = trim ? lookup_name_to_ascii(object) : object_to_ascii(object);
    if (!r.error.empty()) return cannot_convert(object, r.error);
    return std::move(r.ascii);
}

// The options an RDAP lookup has no use for, as typed ("-i mnt-by -p 43"),
// or "" when there are none.
std::string options_rdap_ignores(const RunOptions& opts) {
    std::string unused = opts.flags;
    if (opts.port_text) unused += "-p " + *opts.port_text + " ";
    if (!unused.empty()) unused.pop_back();
    return unused;
}

// The run's last word on a failure: its message on standard error, and its
// exit status.
int finish(const Failure& f) {
    if (!f.message.empty()) port::err_write(f.message + "\n");
    return f.status;
}

// The request for the lookup, once the command line is read. Fails for a
// name that has no ASCII form where one is needed.
Result<LookupRequest> lookup_request(const RunOptions& opts, std::string object) {
    LookupRequest r;
    // Without -h the object goes without its trailing dots and blanks,
    // and that copy is what is classified and sent.
    r.empty_object = object.empty();
    if (!opts.server && !r.empty_object) object = normalize_domain(object);
    if (opts.idn) {
        Result<std::string> ascii = ascii_object(object, !opts.server);
        if (!ascii) return ascii.failure();
        object = std::move(*ascii);
    }
    if (opts.rdap) {
        // The name handed to the bootstrap and the query: a domain in its
        // ASCII form, as bootstrap keys are.
        Result<std::string> ascii = ascii_object(opts.server ? normalize_domain(object) : object, true);
        if (!ascii) return ascii.failure();
        r.rdap_name = std::move(*ascii);
    }
    r.object = std::move(object);
    r.flags = opts.flags;
    r.server = opts.server;
    r.port = opts.port_text;
    r.rdap = opts.rdap;
    r.json_output = opts.json_output;
    r.options_rdap_ignores = options_rdap_ignores(opts);
    return r;
}

} // namespace

int run(const std::vector<std::string>& args) {
    if (Result<void> one_line = refuse_line_breaks(args); !one_line) return finish(one_line.failure());
    // getopt wants mutable C strings; these live as long as the run.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    if (!words.empty()) set_command_name(words[0]);
    RunOptions opts;
    if (std::optional<int> status = scan_options(argc, argv.data(), opts)) return *status;
    if (port::optind >= argc && !opts.no_object) return usage(usage_error_status);

    std::string object =
        opts.no_object ? std::string() : join_operands(words, static_cast<std::size_t>(port::optind));
    if (port::get_env("WHOIS_HIDE")) initial_hide_state = HideMode::watching;
    if (port::get_env("WHOIS_RDAP")) opts.rdap = true;
    if (verbose_mode != 0) tell_cache_refusals_to(port::out_write);
    if (opts.server && port::is_http_url(*opts.server)) opts.rdap = true; // only RDAP takes a URL

    Result<LookupRequest> request = lookup_request(opts, std::move(object));
    if (!request) return finish(request.failure());
    if (opts.json_output && !request->rdap) transcript_start(); // one document for the whole lookup
    Outcome end = look_up(*request);
    if (!end) return finish(end.failure());
    if (Result<void> kept = transcript_complete(); !kept) return finish(kept.failure());
    return end->status;
}

} // namespace whois
