// Cost of the terminal filter alone, without sockets or a terminal: 100 MB
// handed to append_visible_stream in 64 KB pieces, as the output buffer
// hands them over. Three answers: lines as a registry writes them (CR LF,
// a few tabs), the same with ISO-8859-1 names in them, and random bytes
// (a control every eighth byte, lines that are not UTF-8). Each with the
// control rule alone (as on a Windows console) and with lines that are not
// UTF-8 converted (as on a POSIX terminal).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

#include "base/terminal_text.h"

namespace {

constexpr std::size_t answer_size = 100'000'000;
constexpr std::size_t piece = 65536;

constexpr std::array<std::string_view, 8> fields = {"Domain Name:\t",
                                                    "Registrar: ",
                                                    "Tech Name: ",
                                                    "Name Server: ",
                                                    "Updated Date: ",
                                                    "Tech Email: ",
                                                    "Registrant Organization: ",
                                                    "DNSSEC: "};

// Record lines of 50 to 90 bytes; with latin1, one in four ends in a name
// written in ISO-8859-1.
std::string record_lines(bool latin1) {
    std::mt19937 rng(7);
    const std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789 .-@";
    std::string s;
    s.reserve(answer_size + 128);
    while (s.size() < answer_size) {
        std::size_t start = s.size(), n = 50 + rng() % 41;
        s += fields[rng() % fields.size()];
        while (s.size() - start < n) s += letters[rng() % letters.size()];
        if (latin1 && rng() % 4 == 0) s += " Tecnol\xF3gico S\xE3o Paulo";
        s += "\r\n";
    }
    return s;
}

std::string random_bytes() {
    std::mt19937 rng(11);
    std::string s(answer_size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

void filter(benchmark::State& state, const std::string& data, bool convert) {
    std::string out;
    for (auto _ : state) {
        port::TerminalState st;
        st.convert_charset = convert;
        for (std::size_t off = 0; off < data.size(); off += piece) {
            out.clear();
            whois::append_visible_stream(std::string_view(data).substr(off, piece), st,
                                         off + piece >= data.size(), out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

const std::string& records() {
    static const std::string data = record_lines(false);
    return data;
}

const std::string& latin1_records() {
    static const std::string data = record_lines(true);
    return data;
}

const std::string& random() {
    static const std::string data = random_bytes();
    return data;
}

void BM_filter_record_lines(benchmark::State& state) { filter(state, records(), false); }
void BM_filter_random_bytes(benchmark::State& state) { filter(state, random(), false); }
void BM_filter_converting_record_lines(benchmark::State& state) { filter(state, records(), true); }
void BM_filter_converting_latin1_lines(benchmark::State& state) { filter(state, latin1_records(), true); }
void BM_filter_converting_random_bytes(benchmark::State& state) { filter(state, random(), true); }

} // namespace

BENCHMARK(BM_filter_record_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filter_random_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filter_converting_record_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filter_converting_latin1_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filter_converting_random_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
