// Cost of the relay itself, without sockets: relay_block over 8 MB of CR LF
// lines of 60 to 80 bytes, in 128 KB blocks, standard output on /dev/null,
// with disclaimer hiding off and on (watching, no disclaimer in sight). Two
// answers: lines of random text, and lines that begin like a registry's
// record ("Registrar:", "Tech Name:", "The ..."), whose first bytes are
// those of many disclaimer markers.
#include <benchmark/benchmark.h>

#include <array>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

#include "port/streams.h"
#include "port43/relay.h"
#include "base/hide_state.h"

namespace {

const std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 :.-";

// Field names as registries write them, several of them beginning as
// disclaimer markers do ("The", "NOTICE", "%").
constexpr std::array<std::string_view, 12> record_fields = {
    "Domain Name: ",       "Registrar: ",    "Registrar WHOIS Server: ",
    "Tech Name: ",         "The registrar ", "Name Server: ",
    "NOTICE: the record ", "% Information ", "Registrant Org: ",
    "Updated Date: ",      "Tech Email: ",   "DNSSEC: "};

std::string answer(bool record) {
    std::mt19937 rng(1);
    std::string s;
    while (s.size() < 8'000'000) {
        std::size_t n = 58 + rng() % 21;
        std::size_t start = s.size();
        if (record) s += record_fields[rng() % record_fields.size()];
        while (s.size() - start < n) s += alphabet[rng() % alphabet.size()];
        s += "\r\n";
    }
    return s;
}

void relay(benchmark::State& state, const std::string& data, whois::HideState hide) {
    int null_fd = ::open("/dev/null", O_WRONLY);
    int saved = ::dup(1);
    ::dup2(null_fd, 1);
    constexpr std::size_t block = 128 * 1024;
    for (auto _ : state) {
        whois::RelayState st{hide, std::nullopt};
        std::size_t carry = 0;
        for (std::size_t off = 0; off < data.size();) {
            std::size_t n = std::min(block, data.size() - off);
            std::size_t used =
                whois::relay_block(st, data.data() + off - carry, carry + n, off + n == data.size());
            carry = carry + n - used;
            off += n;
        }
        port::out_flush();
        benchmark::DoNotOptimize(st.referral);
    }
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null_fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

const std::string& text_lines() {
    static const std::string data = answer(false);
    return data;
}

const std::string& record_lines() {
    static const std::string data = answer(true);
    return data;
}

void BM_relay_block(benchmark::State& state) { relay(state, text_lines(), whois::HideMode::off); }
void BM_relay_block_hiding(benchmark::State& state) { relay(state, text_lines(), whois::HideMode::watching); }
void BM_relay_record(benchmark::State& state) { relay(state, record_lines(), whois::HideMode::off); }
void BM_relay_record_hiding(benchmark::State& state) {
    relay(state, record_lines(), whois::HideMode::watching);
}

} // namespace

BENCHMARK(BM_relay_block)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_relay_block_hiding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_relay_record)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_relay_record_hiding)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
