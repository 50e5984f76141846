#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <span>
#include <string_view>
#include <utility>

#include "port43/dispatch.h"
#include "selection/classifier.h"
#include "selection/servers.h"
#include "selection/tables.h"

namespace whois {
namespace {

namespace s = servers;

std::string v4(std::uint32_t a) {
    return std::to_string(a >> 24) + '.' + std::to_string(a >> 16 & 255) + '.' +
           std::to_string(a >> 8 & 255) + '.' + std::to_string(a & 255);
}

std::string v4(const Ipv4Block& b) { return v4(b.prefix) + '/' + std::to_string(std::popcount(b.mask)); }

// Row a covers row b: every address of b is in a.
bool covers(const Ipv4Block& a, const Ipv4Block& b) {
    return (a.mask & ~b.mask) == 0 && (b.prefix & a.mask) == a.prefix;
}

bool covers(const Ipv6Block& a, const Ipv6Block& b) {
    return a.prefix_len <= b.prefix_len && (b.prefix & prefix_mask(a.prefix_len)) == a.prefix;
}

template <typename Range>
bool covers_range(const Range& a, const Range& b) {
    return a.low <= b.low && b.high <= a.high;
}

bool has_upper(std::string_view k) {
    return std::any_of(k.begin(), k.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool is_domain_key(std::string_view k) { return k.find('.') != k.npos && k.find('-') == k.npos; }
bool is_handle_key(std::string_view k) { return k.find('-') != k.npos && k.find('.') == k.npos; }

// The key of the domain a key narrows (".uk" for ".ac.uk"), or none.
std::string_view parent_key(std::string_view k) {
    std::size_t dot = k.find('.', 1);
    return dot == k.npos ? std::string_view() : k.substr(dot);
}

const KeyServer* row_of(std::string_view key) {
    for (const auto& r : domain_suffix_servers)
        if (r.key == key) return &r;
    return nullptr;
}

TEST(Tables, RowsArePresentAndCodesBelongToTheirTable) {
    for (const auto& r : domain_suffix_servers) {
        EXPECT_FALSE(r.key.empty() || r.server.empty());
        auto c = static_cast<unsigned char>(designator_code(r.server)); // a host's first byte, or a code
        EXPECT_TRUE(c >= 32 || c == 1 || c == 3 || c == 4 || c == 7 || c == 9) << r.key;
        if (designator_code(r.server) == DesigCode::web_only) {
            EXPECT_EQ(r.server.substr(1, 8), "https://") << r.key;
        } else if (c < 32) {
            EXPECT_EQ(r.server.size(), 1u) << r.key;
        }
    }
    for (const auto& r : handle_suffix_servers) EXPECT_TRUE(is_host_designator(r.server)) << r.key;
    for (const auto& r : handle_prefix_servers) EXPECT_TRUE(is_host_designator(r.server)) << r.key;
    for (const auto& r : ipv4_blocks)
        EXPECT_TRUE(is_host_designator(r.server) || r.server == desig_unknown_alloc) << v4(r);
    for (const auto& r : ipv6_blocks)
        EXPECT_TRUE(is_host_designator(r.server) || r.server == desig_6to4 || r.server == desig_teredo)
            << r.prefix;
    for (const auto& r : as16_ranges) EXPECT_TRUE(is_host_designator(r.server)) << r.low;
    for (const auto& r : as32_ranges) EXPECT_TRUE(is_host_designator(r.server)) << r.low;
}

// Every key can match: lower case (only the object is folded), and no key
// that stands earlier matches all that it matches. Domain keys hold a dot
// and no hyphen, handle keys a hyphen and no dot, so no object matches a
// key of both tables.
TEST(Tables, EveryKeyCanTakeEffect) {
    auto no_key_hides_a_later_one = [](std::span<const KeyServer> table) {
        for (std::size_t i = 0; i < table.size(); ++i)
            for (std::size_t j = i + 1; j < table.size(); ++j)
                EXPECT_FALSE(domain_has_suffix(table[j].key, table[i].key))
                    << table[i].key << " hides " << table[j].key;
    };
    for (const auto& r : domain_suffix_servers) {
        EXPECT_FALSE(has_upper(r.key)) << r.key;
        EXPECT_TRUE(is_domain_key(r.key)) << r.key;
        EXPECT_TRUE(r.key[0] == '.' || r.key == "e164.arpa") << r.key; // the ENUM zone matches its own name
    }
    for (const auto& r : handle_suffix_servers) {
        EXPECT_FALSE(has_upper(r.key)) << r.key;
        EXPECT_TRUE(is_handle_key(r.key)) << r.key;
    }
    no_key_hides_a_later_one(domain_suffix_servers);
    no_key_hides_a_later_one(handle_suffix_servers);
    for (const auto& a : handle_prefix_servers) {
        EXPECT_FALSE(has_upper(a.key)) << a.key;
        for (const auto& b : handle_prefix_servers)
            EXPECT_TRUE(&a == &b || !b.key.starts_with(a.key)) << a.key << " shadows " << b.key;
    }
}

// A zone with a row of its own goes somewhere else than the domain it lies
// in; the zones one registry keeps under .com and .net all go to it.
TEST(Tables, ZonesOfTheirOwn) {
    std::set<std::string_view> under_com_net;
    for (const auto& r : domain_suffix_servers) {
        std::string_view parent = parent_key(r.key);
        if (parent.empty()) continue;
        if (const KeyServer* p = row_of(parent)) {
            EXPECT_NE(r.server, p->server) << r.key << " goes where " << parent << " goes";
        }
        if (parent == ".com" || parent == ".net") under_com_net.insert(r.server);
    }
    under_com_net.erase(s::za_net);
    EXPECT_EQ(under_com_net, std::set<std::string_view>{s::centralnic});
}

// Objects whose names look alike but that different registries hold.
TEST(Tables, LookalikesGoToTheirOwnRegistry) {
    const std::pair<std::string_view, std::string_view> apart[] = {
        {"x-ar", "x.au"},      {"x-uanic", "x.ua"},       {"x.gov.uk", "x.uk"},    {"x.co.pl", "x.pl"},
        {"133.1.1.1", "x.jp"}, {"43.1.1.1", "133.1.1.1"}, {"43.1.1.1", "1.1.1.1"}, {"x-metu", "x.tr"},
    };
    for (const auto& [a, b] : apart) EXPECT_NE(choose_server(a), choose_server(b)) << a << " and " << b;
}

// The servers of the tables that the dispatcher treats as RIPE-style.
TEST(Tables, RipeStyleServers) {
    std::set<std::string_view> all;
    for (const auto& table : {domain_suffix_servers, handle_suffix_servers, handle_prefix_servers})
        for (const auto& r : table) all.insert(r.server);
    for (const auto& r : ipv4_blocks) all.insert(r.server);
    for (const auto& r : ipv6_blocks) all.insert(r.server);
    for (const auto& r : as16_ranges) all.insert(r.server);
    std::set<std::string_view> ripe_style;
    for (std::string_view server : all)
        if (is_ripe_server(server)) ripe_style.insert(server);
    EXPECT_EQ(ripe_style, (std::set<std::string_view>{s::ripe, s::apnic, s::afrinic, s::sixbone, s::telstra,
                                                      s::fr, s::ru, s::ug, s::ir, s::ck}));
}

TEST(Tables, Ipv4Blocks) {
    for (std::size_t i = 0; i < ipv4_blocks.size(); ++i) {
        const Ipv4Block& r = ipv4_blocks[i];
        EXPECT_EQ(r.mask, prefix_mask(static_cast<unsigned>(std::popcount(r.mask))))
            << v4(r) << ": mask not contiguous";
        EXPECT_EQ(r.prefix & ~r.mask, 0u) << v4(r) << ": prefix bits outside the mask";
        for (std::size_t j = i + 1; j < ipv4_blocks.size(); ++j)
            EXPECT_FALSE(covers(r, ipv4_blocks[j])) << v4(r) << " hides " << v4(ipv4_blocks[j]);
    }
}

// The rows of /8 or wider lay the registries over the unicast space; each
// narrower row is an exception inside one of them, after it. Nothing
// reaches 224.0.0.0 and above (multicast and reserved), and every address
// below it is in some row.
TEST(Tables, Ipv4WideRowsAndTheirExceptions) {
    auto wide = [](const Ipv4Block& r) { return std::popcount(r.mask) <= 8; };
    for (std::size_t i = 0; i < ipv4_blocks.size(); ++i) {
        const Ipv4Block& r = ipv4_blocks[i];
        EXPECT_LT(r.prefix | ~r.mask, 0xe0000000u) << v4(r) << " reaches 224.0.0.0/3";
        if (wide(r)) continue;
        auto later = std::find_if(ipv4_blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1, ipv4_blocks.end(),
                                  [&](const Ipv4Block& k) { return wide(k) && covers(k, r); });
        EXPECT_NE(later, ipv4_blocks.end()) << v4(r) << " lies in no wide row after it";
    }
    for (std::uint32_t octet = 0; octet < 224; ++octet) {
        const Ipv4Block slash8{octet << 24, prefix_mask(8), {}};
        EXPECT_TRUE(std::any_of(ipv4_blocks.begin(), ipv4_blocks.end(),
                                [&](const Ipv4Block& k) { return wide(k) && covers(k, slash8); }))
            << octet << ".0.0.0/8 is in no row";
    }
}

TEST(Tables, Ipv6Blocks) {
    for (std::size_t i = 0; i < ipv6_blocks.size(); ++i) {
        const Ipv6Block& r = ipv6_blocks[i];
        EXPECT_TRUE(r.prefix_len >= 12 && r.prefix_len <= 32) << std::hex << r.prefix;
        EXPECT_EQ(r.prefix & ~prefix_mask(r.prefix_len), 0u) << std::hex << r.prefix;
        for (std::size_t j = i + 1; j < ipv6_blocks.size(); ++j)
            EXPECT_FALSE(covers(r, ipv6_blocks[j]))
                << std::hex << r.prefix << " hides " << ipv6_blocks[j].prefix;
    }
}

// AS rows overlap only by nesting: a row that shares numbers with a later
// one lies wholly inside it, so each range takes effect at both ends and
// hands the numbers just outside it to its neighbours. Which registry holds
// each number is held against IANA's blocks by scripts/compare_iana.py.
TEST(Tables, AsRangesNest) {
    auto check = [](const auto& ranges, auto server_of) {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const auto& r = ranges[i];
            EXPECT_LE(r.low, r.high) << r.low;
            EXPECT_EQ(server_of(r.low), r.server) << "AS" << r.low << " does not reach its row";
            EXPECT_EQ(server_of(r.high), r.server) << "AS" << r.high << " does not reach its row";
            for (std::size_t j = i + 1; j < ranges.size(); ++j) {
                const auto& k = ranges[j];
                bool overlap = r.low <= k.high && k.low <= r.high;
                EXPECT_TRUE(!overlap || covers_range(k, r))
                    << r.low << "-" << r.high << " straddles an end of " << k.low << "-" << k.high;
            }
        }
    };
    check(as16_ranges, [](std::uint32_t n) { return as16_server(static_cast<std::uint16_t>(n)); });
    check(as32_ranges, [](std::uint32_t n) { return as32_server(n); });
    // National registries hold short runs of numbers.
    for (const auto& r : as16_ranges)
        if (r.server == s::jpnic || r.server == s::krnic) {
            EXPECT_GE(r.high - r.low + 1, 20) << r.low;
            EXPECT_LE(r.high - r.low + 1, 50) << r.low;
        }
}

} // namespace
} // namespace whois
