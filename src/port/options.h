// The option scanner (getopt.cpp, shared by all backends).
#pragma once

namespace port {

extern int optind;
extern int opterr;
extern int optopt;
extern int optreset;
extern const char* optarg;

// What the scanner returns for a long option. Codes stay below 32, so they
// never meet an option letter; each long option has one code here and one
// row in getopt.cpp.
inline constexpr int opt_version = 1; // --version
inline constexpr int opt_verbose = 2; // --verbose
inline constexpr int opt_idn = 3;     // --idn
inline constexpr int opt_rdap = 5;    // --rdap
inline constexpr int opt_json = 6;    // --json
// "-nobanner" and "-accepteula", whole words only: scripts written for other
// Windows WHOIS tools pass them, and they mean nothing here.
inline constexpr int opt_ignored = 7;

// True for the code of a long option rather than a letter.
constexpr bool is_long_option(int ch) { return ch > 0 && ch < 32; }

// Scans one option of argv per call; see getopt.cpp for the exact rules.
// Returns an option letter, the code of a long option, '?' or ':' for
// errors and "--help", and -1 when the options are over.
int getopt(int argc, char* const argv[], const char* optstring);

} // namespace port
