// Prints what the built-in tables choose, for scripts/compare_iana.py to
// hold against IANA's listing: one line for every top-level domain named on
// standard input or by a single-label key of the domain table, then the AS
// numbers cut into runs that go to one choice, then the wide IPv4 row of
// each /8.
//
//   tld <TAB> label <TAB> choice
//   as  <TAB> first <TAB> last <TAB> choice
//   v4  <TAB> first octet <TAB> choice
//
// A choice is a host, "web:" and the address of a web-only row, or "code:"
// and the number of any other code (5: no row, the IANA step decides).
#include <bit>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <string_view>

#include "selection/classifier.h"
#include "selection/designator.h"
#include "selection/tables.h"

namespace {

using namespace whois;

// A designator as one printable word.
std::string choice(std::string_view d) {
    if (is_host_designator(d)) return std::string(d);
    if (designator_code(d) == DesigCode::web_only) return "web:" + std::string(d.substr(1));
    return "code:" + std::to_string(static_cast<int>(designator_code(d)));
}

// A name under the top-level domain, through the whole classifier.
void print_tld(const std::string& label) {
    std::cout << "tld\t" << label << '\t' << choice(choose_server("example." + label)) << '\n';
}

// The runs of AS numbers from first to last that share one choice. A
// table's choice changes only where one of its rows begins or ends, so
// each run is read at its first number only.
template <typename Ranges, typename Server>
void print_runs(const Ranges& ranges, std::uint64_t first, std::uint64_t last, Server server) {
    std::set<std::uint64_t> starts{first, last + 1};
    for (const auto& r : ranges) {
        if (r.low >= first && r.low <= last) starts.insert(r.low);
        if (r.high >= first && r.high < last) starts.insert(std::uint64_t{r.high} + 1);
    }
    std::uint64_t run = first;
    std::string run_choice = choice(server(first));
    for (std::uint64_t start : starts) {
        if (start == first) continue;
        std::string next = start <= last ? choice(server(start)) : std::string();
        if (next == run_choice) continue;
        std::cout << "as\t" << run << '\t' << start - 1 << '\t' << run_choice << '\n';
        run = start;
        run_choice = next;
    }
}

// For each /8 below 224.0.0.0, the first row of /8 or wider that holds
// it: the registry it lies in, narrower exceptions aside.
void print_slash8s() {
    for (std::uint32_t octet = 0; octet < 224; ++octet)
        for (const Ipv4Block& r : ipv4_blocks)
            if (std::popcount(r.mask) <= 8 && ((octet << 24) & r.mask) == r.prefix) {
                std::cout << "v4\t" << octet << '\t' << choice(r.server) << '\n';
                break;
            }
}

} // namespace

int main() {
    std::set<std::string> labels;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty()) labels.insert(line);
    for (const KeyServer& r : domain_suffix_servers)
        if (r.key.size() > 1 && r.key[0] == '.' && r.key.find('.', 1) == std::string_view::npos)
            labels.insert(std::string(r.key.substr(1)));
    for (const std::string& label : labels) print_tld(label);
    print_runs(as16_ranges, 0, 65535,
               [](std::uint64_t n) { return as16_server(static_cast<std::uint16_t>(n)); });
    print_runs(as32_ranges, 65536, 0xffffffff,
               [](std::uint64_t n) { return as32_server(static_cast<std::uint32_t>(n)); });
    print_slash8s();
    return 0;
}
