// The block relay must show exactly what a relay reading one byte per
// receive call would: each line of at most 1,999 bytes up to its first CR,
// LF or NUL, through the disclaimer filter, with the same first referral,
// however the bytes are split into blocks.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "capture.h"
#include "posix_sockets.h"
#include "port43/hide.h"
#include "port43/relay.h"
#include "port/streams.h"
#include "base/hide_state.h"

namespace {

using namespace std::chrono_literals;

struct Shown {
    std::string out;
    std::optional<std::string> referral;
    whois::HideState hide;
};

// One byte at a time, one line at a time: the relay as first described.
Shown model(const std::string& answer, whois::HideState hide) {
    Shown r{{}, std::nullopt, hide};
    std::string line;
    auto finish = [&] {
        if (!r.referral) r.referral = whois::find_referral(line);
        if (!whois::hide_line(r.hide, line)) {
            r.out.append(line, 0, line.find_first_of(std::string_view("\r\n\0", 3)));
            r.out += '\n';
        }
        line.clear();
    };
    for (char c : answer) {
        line += c;
        if (c == '\n' || line.size() == whois::line_buffer_size - 1) finish();
    }
    if (!line.empty()) finish();
    return r;
}

// Random answers in which line ends, CRs, NULs, other control bytes, long
// lines, referral lines and an opening disclaimer are frequent. Ends on an
// empty line, so that a disclaimer of the first row never stays open.
std::string random_answer(std::mt19937& rng) {
    static const std::string parts[] = {
        "a",
        "b c",
        "\t",
        "\x01\x0b",
        "\n",
        "\r",
        "\r\n",
        std::string(1, '\0'),
        "%",
        "R",
        "\nReferralServer: whois://r.example:43/x\r\n",
        "\n% referto: whois -h t.example -p 4343 q\r\n",
        "\nReferralServer: whois://\x02text\r\n",
        "\nNOTICE AND TERMS OF USE: You\r\n",
        std::string(1990, 'w'),
        std::string(3000, 'v'),
    };
    std::string s;
    std::size_t count = rng() % 400;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t k = rng() % (std::size(parts) + 4);
        s += parts[k < std::size(parts) ? k : 0];
    }
    return s + "\n\n";
}

TEST(BlockRelay, MatchesByteAtATimeModel) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::string answer = random_answer(rng);
        whois::HideState hide = round % 2 ? whois::HideMode::watching : whois::HideMode::off;
        Shown want = model(answer, hide);

        // Fed as relay_query feeds it: blocks of any size, the unused rest
        // carried in front of the next one.
        whois::RelayState st{hide, std::nullopt};
        Capture cap;
        std::string pending;
        for (std::size_t off = 0; off < answer.size();) {
            std::size_t n = std::min<std::size_t>(1 + rng() % (round % 3 ? 70 : 9000), answer.size() - off);
            pending.append(answer, off, n);
            off += n;
            pending.erase(0, whois::relay_block(st, pending.data(), pending.size(), false));
        }
        EXPECT_EQ(whois::relay_block(st, pending.data(), pending.size(), true), pending.size());
        EXPECT_EQ(cap.take(), want.out) << "round " << round;
        EXPECT_EQ(st.referral, want.referral) << "round " << round;
        EXPECT_EQ(st.hide, want.hide) << "round " << round;
    }
}

TEST(BlockRelay, DoQueryOverASocket) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::string answer;
        while (answer.size() < 300'000) answer += random_answer(rng);
        Shown want = model(answer, whois::HideMode::off);

        auto [ours, theirs] = test_sockets::socket_pair();
        std::thread writer([&, fd = static_cast<int>(theirs.get())] {
            std::mt19937 wrng(static_cast<unsigned>(round));
            for (std::size_t off = 0; off < answer.size();) {
                std::size_t n = std::min<std::size_t>(1 + wrng() % 70'000, answer.size() - off);
                ASSERT_EQ(::write(fd, answer.data() + off, n), static_cast<ssize_t>(n));
                off += n;
            }
            ::shutdown(fd, SHUT_WR);
        });
        Capture cap;
        whois::Result<std::optional<std::string>> referral = whois::relay_query(ours, "q\r\n", 5s);
        writer.join();
        EXPECT_EQ(cap.take(), want.out) << "round " << round;
        ASSERT_TRUE(referral.ok()) << "round " << round;
        EXPECT_EQ(*referral, want.referral) << "round " << round;
    }
}

} // namespace

#endif
