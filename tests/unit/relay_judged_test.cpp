// A server another road may replace: its answer is held back until it is
// known to be more than a refusal or a rate-limit notice, and then shown
// exactly as any other answer.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "capture.h"
#include "posix_sockets.h"
#include "port43/answer_judge.h"
#include "port43/relay.h"
#include "rows.h"

namespace {

using namespace std::chrono_literals;

struct JudgedRow {
    const char* name;
    std::string answer;
    std::string shown;   // standard output
    whois::Gone gone;    // of the failure, when there is one
    const char* failure; // the failure's message; nullptr: answered
};

std::string lines_of(std::size_t size) {
    std::string s;
    while (s.size() < size) s += "remarks: " + std::to_string(s.size()) + "\n";
    s.resize(size - 1);
    return s + "\n";
}

// An answer of exactly `size` bytes that would be a refusal if it ended there.
std::string refusal_of_size(std::size_t size) {
    std::string s = "TLD is not supported.\n";
    while (s.size() < size) s += s.size() % 80 == 79 || s.size() + 1 == size ? '\n' : '%';
    return s;
}

const std::vector<JudgedRow>& judged_rows() {
    using whois::Gone;
    constexpr std::size_t limit = whois::judged_answer_limit;
    static const std::vector<JudgedRow> rows{
        {"a refusal is not shown", "TLD is not supported.\r\n", "", Gone::refused,
         "srv.test answered only: TLD is not supported."},
        {"a refusal of the held-back size", refusal_of_size(limit), "", Gone::refused,
         "srv.test answered only: TLD is not supported."},
        {"one byte more is a record", refusal_of_size(limit + 1), refusal_of_size(limit + 1), Gone::no,
         nullptr},
        {"a long record is shown whole and in order", "Domain Name: X\r\n" + lines_of(3 * limit),
         "Domain Name: X\n" + lines_of(3 * limit), Gone::no, nullptr},
        {"a rate limit is shown, then said", "Query limit exceeded; try again in 40 seconds.\r\n",
         "Query limit exceeded; try again in 40 seconds.\n", Gone::no,
         "srv.test: the server limits how often it may be asked; retry after 40 seconds."},
        {"a refusal inside a record is shown", "Domain Name: X\nTLD is not supported.\n",
         "Domain Name: X\nTLD is not supported.\n", Gone::no, nullptr},
        {"nothing at all", "", "", Gone::silent, ""},
    };
    return rows;
}

ROW_TEST(JudgedRelay, HoldsBackTheFirstBytes, judged_rows(), [](const JudgedRow& r) { return r.name; }) {
    auto [ours, theirs] = test_sockets::socket_pair();
    std::thread writer([&, fd = static_cast<int>(theirs.get())] {
        // In pieces, so that the held-back bytes come in several reads.
        for (std::size_t off = 0; off < row.answer.size(); off += 700) {
            std::size_t n = std::min<std::size_t>(700, row.answer.size() - off);
            ASSERT_EQ(::write(fd, row.answer.data() + off, n), static_cast<ssize_t>(n));
        }
        ::shutdown(fd, SHUT_WR);
    });
    Capture cap;
    whois::RelayState st;
    st.judged_server = "srv.test";
    whois::Result<void> r = whois::relay_answer(ours, "q\r\n", st, 5s);
    writer.join();
    EXPECT_EQ(cap.take(), row.shown);
    ASSERT_EQ(r.ok(), row.failure == nullptr);
    if (row.failure == nullptr) return;
    EXPECT_EQ(r.failure().message, row.failure);
    EXPECT_EQ(r.failure().gone, row.gone);
}

} // namespace

#endif
