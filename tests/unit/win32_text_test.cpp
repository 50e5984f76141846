// Error texts and the UTF-8 command line and environment of the Windows
// program. (Answer bytes reaching standard output unchanged is an
// end-to-end row: test_bytes.py.)
#ifdef _WIN32

#include <gtest/gtest.h>

// winsock2.h must come before windows.h.
#include <winsock2.h>

#include <windows.h>

#include <string>
#include <vector>

#include "port/process.h"
#include "port/sockets.h"
#include "port/win32_text.h"

namespace {

TEST(Win32ErrorText, WordsSocketErrorsWithoutLineEnd) {
    std::string refused = port::win32::error_text(WSAECONNREFUSED);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.find("Unknown error"), std::string::npos) << refused;
    EXPECT_NE(refused.back(), '\n');
    EXPECT_NE(refused.back(), '\r');
    EXPECT_EQ(port::win32::error_text(0x2000ABCDu), "Unknown error 536914893");
}

// A refused connection is reported in Winsock's terms: errno is not set by
// the socket calls, so strerror(errno) would name some unrelated error.
TEST(Win32ErrorText, RefusedConnectSaysWhy) {
    port::sock_startup();
    // A loopback port that nobody listens on: bind one, note it, close it.
    SOCKET probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(probe, INVALID_SOCKET);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    int len = sizeof sa;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
    ::closesocket(probe);

    port::Connected c = port::connect_first(port::resolve_host("127.0.0.1"), ntohs(sa.sin_port),
                                            std::chrono::seconds(10), std::chrono::milliseconds(250));
    EXPECT_FALSE(c.socket.valid());
    EXPECT_EQ(port::last_error_text(), port::win32::error_text(WSAECONNREFUSED));
    port::sock_cleanup();
}

TEST(Win32CommandLine, WideWordsBecomeUtf8) {
    EXPECT_EQ(port::win32::words_from_command_line(
                  L"whois.exe b\u00FCcher.example \"two words\" \u4F8B\u3048.jp \U0001F600"),
              (std::vector<std::string>{"whois.exe",
                                        "b\xC3\xBC"
                                        "cher.example",
                                        "two words", "\xE4\xBE\x8B\xE3\x81\x88.jp", "\xF0\x9F\x98\x80"}));
}

TEST(Win32CommandLine, SlashQuestionMarkAsksForHelp) {
    using Words = std::vector<std::string>;
    EXPECT_TRUE(port::win32::asks_for_help(Words{"whois", "/?"}));
    EXPECT_TRUE(port::win32::asks_for_help(Words{"whois", "-h", "whois.example", "/?"}));
    EXPECT_FALSE(port::win32::asks_for_help(Words{"/?"})); // the program's own name
    EXPECT_FALSE(port::win32::asks_for_help(Words{"whois", "/?x", "-/?"}));
    EXPECT_FALSE(port::win32::asks_for_help(Words{"whois"}));
}

TEST(Win32Environment, ValuesAreUtf8AndEmptyIsDefined) {
    SetEnvironmentVariableW(L"WHOIS_PORT_TEST", L"m\u00FCller");
    EXPECT_EQ(port::get_env("WHOIS_PORT_TEST"), std::optional<std::string>("m\xC3\xBCller"));
    SetEnvironmentVariableW(L"WHOIS_PORT_TEST", L"");
    EXPECT_EQ(port::get_env("WHOIS_PORT_TEST"), std::optional<std::string>(""));
    SetEnvironmentVariableW(L"WHOIS_PORT_TEST", nullptr);
    EXPECT_EQ(port::get_env("WHOIS_PORT_TEST"), std::nullopt);
}

} // namespace

#endif
