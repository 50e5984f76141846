// The option scanner. It never reorders argv: options end at the first word
// that is not one, and its diagnostics carry the fixed unit name "win_funcs".
#include <cstring>
#include <string>

#include "options.h"
#include "streams.h"

namespace port {

int optind = 1;
int opterr = 1;
int optopt = 0;
int optreset = 0;
const char* optarg = nullptr;

namespace {

constexpr const char* unit_name = "win_funcs";
const char* place = ""; // where the scan of the current word goes on

struct LongOption {
    const char* word;
    int code;
};

// "--help" answers '?', as an unknown letter does; the run tells them apart.
constexpr LongOption long_options[] = {
    {"--version", opt_version}, {"--verbose", opt_verbose}, {"--help", '?'},
    {"--rdap", opt_rdap},       {"--json", opt_json},       {"--idn", opt_idn},
};

// Whole words taken as options that do nothing (see opt_ignored).
constexpr const char* ignored_words[] = {"-nobanner", "-accepteula"};

bool is_ignored_word(const char* word) {
    for (const char* w : ignored_words)
        if (std::strcmp(word, w) == 0) return true;
    return false;
}

void diagnose(const char* what, int c) {
    std::string line = unit_name;
    line += ": ";
    line += what;
    line += " -- ";
    line += static_cast<char>(c);
    line += '\n';
    err_write(line);
}

} // namespace

int getopt(int argc, char* const argv[], const char* optstring) {
    if (optreset != 0 || *place == '\0') {
        optreset = 0;
        if (optind >= argc || argv[optind][0] != '-') {
            place = "";
            return -1;
        }
        if (is_ignored_word(argv[optind])) {
            ++optind;
            place = "";
            return opt_ignored;
        }
        place = argv[optind];
        if (place[1] != '\0') {
            ++place;
            if (*place == '-') {
                const char* word = argv[optind];
                ++optind;
                place = "";
                for (const LongOption& o : long_options)
                    if (std::strcmp(word, o.word) == 0) return o.code;
                return -1; // "--" or an unknown long option ends the options
            }
        }
    }

    optopt = static_cast<unsigned char>(*place++);
    const char* entry = optopt == ':' ? nullptr : std::strchr(optstring, optopt);
    if (optopt == '\0') entry = nullptr; // strchr would find the terminator
    if (entry == nullptr) {
        if (optopt == '-') return -1; // a lone "-" or "-a-b": first operand
        if (*place == '\0') ++optind;
        if (opterr != 0 && optstring[0] != ':') diagnose("illegal option", optopt);
        return '?';
    }
    if (entry[1] != ':') {
        optarg = nullptr;
        if (*place == '\0') ++optind;
        return optopt;
    }
    if (*place != '\0') {
        optarg = place; // argument attached to its letter
    } else if (++optind >= argc) {
        place = "";
        if (optstring[0] == ':') return ':';
        if (opterr != 0) diagnose("option requires an argument", optopt);
        return '?';
    } else {
        optarg = argv[optind];
    }
    place = "";
    ++optind;
    return optopt;
}

} // namespace port
