#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "query/dispatch.h"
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
int labels(std::string_view k) { return static_cast<int>(std::count(k.begin() + 1, k.end(), '.')) + 1; }
std::string_view last_label(std::string_view k) { return k.substr(k.rfind('.')); }

// Where the handle keys begin: the first key with a hyphen.
std::size_t first_handle_key() {
    auto it = std::find_if(tld_serv.begin(), tld_serv.end(),
                           [](const KeyServer& r) { return is_handle_key(r.key); });
    return static_cast<std::size_t>(it - tld_serv.begin());
}

std::size_t index_of(std::string_view key) {
    auto it =
        std::find_if(tld_serv.begin(), tld_serv.end(), [&](const KeyServer& r) { return r.key == key; });
    return static_cast<std::size_t>(it - tld_serv.begin());
}

// The zones of one registry under .com and .net: every row before ".com".
std::set<std::string_view> zones_before_com() {
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < index_of(".com"); ++i) keys.insert(tld_serv[i].key);
    return keys;
}

TEST(Tables, RowsArePresentAndCodesBelongToTheirTable) {
    for (const auto& r : tld_serv) {
        EXPECT_FALSE(r.key.empty() || r.server.empty());
        auto c = static_cast<unsigned char>(designator_code(r.server)); // a host's first byte, or a code
        EXPECT_TRUE(c >= 32 || c == 1 || c == 3 || c == 4 || c == 7 || c == 9) << r.key;
        if (designator_code(r.server) == DesigCode::web_only) {
            EXPECT_EQ(r.server.substr(1, 8), "https://") << r.key;
        } else if (c < 32) {
            EXPECT_EQ(r.server.size(), 1u) << r.key;
        }
    }
    for (const auto& r : nic_handles) EXPECT_TRUE(is_host_designator(r.server)) << r.key;
    for (const auto& r : ip_assign)
        EXPECT_TRUE(is_host_designator(r.server) || r.server == desig_unknown_alloc) << v4(r);
    for (const auto& r : ip6_assign)
        EXPECT_TRUE(is_host_designator(r.server) || r.server == desig_6to4 || r.server == desig_teredo)
            << r.prefix;
    for (const auto& r : as_assign) EXPECT_TRUE(is_host_designator(r.server)) << r.low;
    for (const auto& r : as32_assign) EXPECT_TRUE(is_host_designator(r.server)) << r.low;
}

TEST(Tables, SuffixAndPrefixKeys) {
    const std::size_t domain_keys = first_handle_key();
    for (std::size_t i = 0; i < tld_serv.size(); ++i) {
        std::string_view k = tld_serv[i].key;
        EXPECT_FALSE(has_upper(k)) << k;
        EXPECT_EQ(i < domain_keys ? is_domain_key(k) : is_handle_key(k), true) << k;
        EXPECT_TRUE(i >= domain_keys || k[0] == '.' || k == "e164.arpa") << k;
        for (std::size_t j = i + 1; j < tld_serv.size(); ++j)
            EXPECT_FALSE(domain_has_suffix(tld_serv[j].key, k)) << k << " hides " << tld_serv[j].key;
    }
    for (const auto& a : nic_handles) {
        EXPECT_FALSE(has_upper(a.key)) << a.key;
        for (const auto& b : nic_handles)
            EXPECT_TRUE(&a == &b || !b.key.starts_with(a.key)) << a.key << " shadows " << b.key;
    }
}

TEST(Tables, DomainKeyOrder) {
    auto key = [](std::size_t i) { return tld_serv[i].key; };
    // First the zones of one registry under .com and .net.
    EXPECT_FALSE(zones_before_com().empty());
    for (std::string_view k : zones_before_com()) {
        EXPECT_EQ(labels(k), 2) << k;
        EXPECT_TRUE(last_label(k) == ".com" || last_label(k) == ".net") << k;
        EXPECT_EQ(tld_serv[index_of(k)].server, s::centralnic) << k;
    }
    const std::vector<std::string_view> core{".com", "*.net", ".net", "*.org", "*.org",     ".org",
                                             ".edu", ".gov",  ".int", ".mil",  "e164.arpa", ".arpa"};
    for (std::size_t i = 0; i < core.size(); ++i) {
        std::string_view k = key(index_of(".com") + i), want = core[i];
        if (want[0] == '*')
            EXPECT_TRUE(labels(k) == 2 && last_label(k) == want.substr(1)) << k;
        else
            EXPECT_EQ(k, want);
    }
    // Then generic and country-code keys, each group in alphabetical order
    // (".ax" before ".aw"), a country's zones right before its own key.
    std::vector<std::string> generic, country;
    std::size_t i = index_of(".com") + core.size();
    const std::size_t domain_keys = first_handle_key();
    for (; key(i) != ".ac"; ++i) generic.emplace_back(key(i));
    EXPECT_EQ(generic.front(), ".aero");
    EXPECT_EQ(generic.back(), ".travel");
    EXPECT_TRUE(std::is_sorted(generic.begin(), generic.end()));
    for (; i < domain_keys; ++i) {
        std::string_view k = key(i);
        if (labels(k) == 1) {
            // Swapped so that a plain sort accepts ".ax" before ".aw".
            country.emplace_back(k == ".ax"   ? std::string_view(".aw")
                                 : k == ".aw" ? std::string_view(".ax")
                                              : k);
            continue;
        }
        std::size_t j = i;
        while (labels(key(j)) > 1) ++j;
        EXPECT_EQ(last_label(k), key(j)) << k << " stands before " << key(j);
    }
    EXPECT_EQ(country.back(), ".zw");
    EXPECT_TRUE(std::is_sorted(country.begin(), country.end()));
    EXPECT_EQ(std::adjacent_find(country.begin(), country.end()), country.end());
}

TEST(Tables, SharedAndDistinctServers) {
    std::map<std::string_view, std::set<std::string_view>> keys_of;
    for (std::size_t i = 0; i < first_handle_key(); ++i)
        if (is_host_designator(tld_serv[i].server)) keys_of[tld_serv[i].server].insert(tld_serv[i].key);
    using Keys = std::set<std::string_view>;
    const std::map<std::string_view, Keys> shared{
        {s::iana, {".int", ".arpa"}},
        {s::gov, {".gov", ".fed.us"}},
        {s::ripe, {".fo", ".gm", ".mc", ".sm", ".va", "e164.arpa"}},
        {s::fr, {".fr", ".pm", ".re"}},
        {s::adamsnames, {".gd", ".ms", ".tc", ".vg"}},
        {s::channelisles, {".gg", ".je"}},
        {s::ru, {".ru", ".su"}},
        {s::janet, {".ac.uk", ".gov.uk"}},
        {s::centralnic, zones_before_com()},
    };
    for (const auto& [server, keys] : keys_of) {
        auto it = shared.find(server);
        if (it != shared.end())
            EXPECT_EQ(keys, it->second) << server;
        else
            EXPECT_EQ(keys.size(), 1u) << server << " serves " << *keys.begin() << " and more";
    }
    EXPECT_NE(choose_server("x-ar"), choose_server("x.au"));
    EXPECT_NE(choose_server("x-lrms"), choose_server("x.info"));
    EXPECT_NE(choose_server("x-uanic"), choose_server("x.ua"));
    EXPECT_NE(choose_server("x.gov.uk"), choose_server("x.uk"));
    EXPECT_NE(choose_server("x.co.pl"), choose_server("x.pl"));
    EXPECT_NE(choose_server("133.1.1.1"), choose_server("x.jp"));
    EXPECT_NE(choose_server("43.1.1.1"), choose_server("133.1.1.1"));
    EXPECT_NE(choose_server("43.1.1.1"), choose_server("1.1.1.1"));
}

// The servers of the tables that the dispatcher treats as RIPE-style.
TEST(Tables, RipeStyleServers) {
    std::set<std::string_view> all;
    for (const auto& r : tld_serv) all.insert(r.server);
    for (const auto& r : nic_handles) all.insert(r.server);
    for (const auto& r : ip_assign) all.insert(r.server);
    for (const auto& r : ip6_assign) all.insert(r.server);
    for (const auto& r : as_assign) all.insert(r.server);
    std::set<std::string_view> ripe_style;
    for (std::string_view server : all)
        if (is_ripe_server(server)) ripe_style.insert(server);
    EXPECT_EQ(ripe_style, (std::set<std::string_view>{s::ripe, s::apnic, s::afrinic, s::sixbone, s::telstra,
                                                      s::fr, s::ru, s::si, s::ug, s::ir, s::ck}));
}

TEST(Tables, Ipv4Blocks) {
    for (std::size_t i = 0; i < ip_assign.size(); ++i) {
        const Ipv4Block& r = ip_assign[i];
        EXPECT_EQ(r.mask, prefix_mask(static_cast<unsigned>(std::popcount(r.mask))))
            << v4(r) << ": mask not contiguous";
        EXPECT_EQ(r.prefix & ~r.mask, 0u) << v4(r) << ": prefix bits outside the mask";
        for (std::size_t j = i + 1; j < ip_assign.size(); ++j)
            EXPECT_FALSE(covers(r, ip_assign[j])) << v4(r) << " hides " << v4(ip_assign[j]);
    }
}

// The /8-or-wider rows, in order: the map of the address space that the
// narrower rows in front of them make exceptions to.
TEST(Tables, Ipv4Skeleton) {
    struct Row {
        std::string_view block, server;
    };
    const Row want[] = {
        {"41.0.0.0/8", s::afrinic}, {"43.0.0.0/8", s::v6nic},   {"58.0.0.0/7", s::apnic},
        {"60.0.0.0/7", s::apnic},   {"62.0.0.0/8", s::ripe},    {"77.0.0.0/8", s::ripe},
        {"78.0.0.0/7", s::ripe},    {"80.0.0.0/4", s::ripe},    {"96.0.0.0/6", s::arin},
        {"114.0.0.0/7", s::apnic},  {"116.0.0.0/6", s::apnic},  {"120.0.0.0/6", s::apnic},
        {"124.0.0.0/7", s::apnic},  {"126.0.0.0/8", s::apnic},  {"96.0.0.0/3", desig_unknown_alloc},
        {"0.0.0.0/1", s::arin},     {"133.0.0.0/8", s::jpnic},  {"145.0.0.0/8", s::ripe},
        {"186.0.0.0/7", s::lacnic}, {"188.0.0.0/8", s::ripe},   {"189.0.0.0/8", s::lacnic},
        {"190.0.0.0/8", s::lacnic}, {"128.0.0.0/2", s::arin},   {"192.0.0.0/8", s::arin},
        {"193.0.0.0/8", s::ripe},   {"194.0.0.0/7", s::ripe},   {"196.0.0.0/8", s::afrinic},
        {"196.0.0.0/6", s::arin},   {"200.0.0.0/7", s::lacnic}, {"202.0.0.0/7", s::apnic},
        {"204.0.0.0/6", s::arin},   {"208.0.0.0/7", s::arin},   {"210.0.0.0/7", s::apnic},
        {"212.0.0.0/7", s::ripe},   {"214.0.0.0/7", s::arin},   {"216.0.0.0/8", s::arin},
        {"217.0.0.0/8", s::ripe},   {"218.0.0.0/7", s::apnic},  {"223.0.0.0/8", desig_unknown_alloc},
        {"220.0.0.0/6", s::apnic},
    };
    std::vector<const Ipv4Block*> skeleton;
    for (const auto& r : ip_assign)
        if (std::popcount(r.mask) <= 8) skeleton.push_back(&r);
    ASSERT_EQ(skeleton.size(), std::size(want));
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        EXPECT_EQ(v4(*skeleton[i]), want[i].block) << "skeleton row " << i + 1;
        EXPECT_EQ(skeleton[i]->server, want[i].server) << want[i].block;
    }
    // Every narrower row is an exception inside a wide row after it.
    for (std::size_t i = 0; i < ip_assign.size(); ++i) {
        const Ipv4Block& r = ip_assign[i];
        if (std::popcount(r.mask) <= 8) continue;
        auto later =
            std::find_if(ip_assign.begin() + static_cast<std::ptrdiff_t>(i) + 1, ip_assign.end(),
                         [&](const Ipv4Block& k) { return std::popcount(k.mask) <= 8 && covers(k, r); });
        EXPECT_NE(later, ip_assign.end()) << v4(r) << " lies in no wide row after it";
    }
}

TEST(Tables, Ipv6Blocks) {
    for (std::size_t i = 0; i < ip6_assign.size(); ++i) {
        const Ipv6Block& r = ip6_assign[i];
        EXPECT_TRUE(r.prefix_len >= 12 && r.prefix_len <= 32) << std::hex << r.prefix;
        EXPECT_EQ(r.prefix & ~prefix_mask(r.prefix_len), 0u) << std::hex << r.prefix;
        for (std::size_t j = i + 1; j < ip6_assign.size(); ++j)
            EXPECT_FALSE(covers(r, ip6_assign[j]))
                << std::hex << r.prefix << " hides " << ip6_assign[j].prefix;
    }
}

TEST(Tables, AsRanges) {
    // ARIN's catch-all below 40960 is the last row; every other row lies
    // inside it, but for the RIPE NCC's range just above it.
    const AsRange& catch_all = as_assign.back();
    EXPECT_EQ(catch_all.server, s::arin);
    EXPECT_EQ(catch_all.low, 1);
    EXPECT_EQ(catch_all.high, 40959);
    std::vector<std::uint16_t> outside;
    for (std::size_t i = 0; i < as_assign.size(); ++i) {
        const AsRange& r = as_assign[i];
        EXPECT_LE(r.low, r.high) << r.low;
        for (std::size_t j = i + 1; j < as_assign.size(); ++j)
            EXPECT_FALSE(covers_range(r, as_assign[j]))
                << r.low << "-" << r.high << " hides " << as_assign[j].low;
        if (!covers_range(catch_all, r)) outside.push_back(r.low);
        if (r.server == s::jpnic || r.server == s::krnic) {
            EXPECT_GE(r.high - r.low + 1, 20) << r.low;
            EXPECT_LE(r.high - r.low + 1, 50) << r.low;
        }
    }
    EXPECT_EQ(outside, std::vector<std::uint16_t>{40960});
    EXPECT_EQ(as_assign[as_assign.size() - 2].low, 40960);
    // The military NIC's two lowest ranges open the table.
    EXPECT_EQ(as_assign.front().low, 306);
    EXPECT_EQ(as_assign[1].low, 379);
    for (const auto& r : as32_assign) EXPECT_LE(r.low, r.high) << r.low;
}

} // namespace
} // namespace whois
