// Cost of the relay itself, without sockets: relay_block over 8 MB of CR LF
// lines of 60 to 80 bytes, in 128 KB blocks, standard output on /dev/null.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

#include "port/port.h"
#include "query/relay.h"

namespace {

std::string answer() {
    std::mt19937 rng(1);
    const std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 :.-";
    std::string s;
    while (s.size() < 8'000'000) {
        std::size_t n = 58 + rng() % 21;
        for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
        s += "\r\n";
    }
    return s;
}

void relay(benchmark::State& state, int hide) {
    static const std::string data = answer();
    int null_fd = ::open("/dev/null", O_WRONLY);
    int saved = ::dup(1);
    ::dup2(null_fd, 1);
    constexpr std::size_t block = 128 * 1024;
    for (auto _ : state) {
        whois::relay_state st{hide, std::nullopt};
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

void BM_relay_block(benchmark::State& state) { relay(state, whois::HIDE_OFF); }
void BM_relay_block_hiding(benchmark::State& state) { relay(state, whois::HIDE_WATCHING); }

} // namespace

BENCHMARK(BM_relay_block)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_relay_block_hiding)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
