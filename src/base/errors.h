// Fatal errors: a message on standard error and exit status 2.
#pragma once

#include <string_view>

namespace whois {

// Prints the message and a line feed.
[[noreturn]] void err_quit(std::string_view message);

// Prints the message, ": ", the reason of the last failed system call and
// a line feed.
[[noreturn]] void err_sys(std::string_view message);

} // namespace whois
