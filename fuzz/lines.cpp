// The line reader over a socket: the first two bytes choose the buffer
// size, the rest is the answer. The pieces must be exactly the answer, cut
// after each line feed and at size - 1 bytes.
#include "fuzz_common.h"
#include "port/sockets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 2 || size > fuzz::max_answer) return 0;
    std::size_t bufsize = 2 + ((static_cast<std::size_t>(data[0]) << 8 | data[1]) % 2100);
    std::string_view answer = fuzz::as_text(data + 2, size - 2);

    auto [client, server] = fuzz::served(answer);
    port::LineReader reader(client, std::chrono::milliseconds(5000));
    std::vector<char> buf(bufsize + 1, '\x7f');
    std::vector<std::string_view> expected = fuzz::pieces(answer, bufsize);
    std::size_t i = 0;
    for (;;) {
        std::size_t n = port::sock_gets(buf.data(), bufsize, reader);
        if (n == 0) break;
        FUZZ_CHECK(i < expected.size());
        FUZZ_CHECK(buf[n] == '\0');
        FUZZ_CHECK(std::string_view(buf.data(), n) == expected[i]);
        FUZZ_CHECK(buf[bufsize] == '\x7f'); // nothing written past the buffer
        ++i;
    }
    FUZZ_CHECK(i == expected.size());
    FUZZ_CHECK(!reader.timed_out);
    // The end stays the end.
    FUZZ_CHECK(port::sock_gets(buf.data(), bufsize, reader) == 0);
    return 0;
}
