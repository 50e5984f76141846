// Cost of choosing a server: choose_server over a mix of the kinds of object
// people look up, reported per object.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "selection/classifier.h"

namespace {

constexpr std::array<std::string_view, 24> objects = {
    "example.com",
    "example.net",
    "example.org",
    "example.co.uk",
    "beispiel.de",
    "exemple.fr",
    "example.cc",
    "example.museum",
    "xn--bcher-kva.ch",
    "no-such-tld.zz",
    "192.0.2.1",
    "198.51.100.0/24",
    "10.1.2.3",
    "203.0.113.77",
    "2001:db8::1",
    "2a00:1450::/32",
    "2002:c000:0201::1",
    "2001:0:c633:6401:0:f227:3fff:fdfe",
    "AS3333",
    "as701",
    "AS1.10",
    "NET-192-0-2-0-1",
    "EXAMPLE-RIPE",
    "JD123-ARIN",
};

// The objects as the run hands them over: normalised once, beforehand.
void BM_choose_server(benchmark::State& state) {
    std::array<std::string, objects.size()> normalised;
    for (std::size_t i = 0; i < objects.size(); ++i) normalised[i] = whois::normalize_domain(objects[i]);
    for (auto _ : state) {
        for (const std::string& o : normalised) benchmark::DoNotOptimize(whois::choose_server(o));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(objects.size()));
}
BENCHMARK(BM_choose_server);

// The same with the normalisation that the run does first.
void BM_normalize_and_choose_server(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view o : objects) {
            std::string n = whois::normalize_domain(o);
            benchmark::DoNotOptimize(whois::choose_server(n));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(objects.size()));
}
BENCHMARK(BM_normalize_and_choose_server);

} // namespace

BENCHMARK_MAIN();
