// The process: its command line, its environment and its end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace port {

// The command line as UTF-8 words (argv[0] included). On Windows a word
// "/?" asks for the usage text, as "--help" does.
std::vector<std::string> command_line(int argc, char** argv);

// On Windows, when the program is alone on its console (started from
// Explorer, whose window closes with it), asks for a key before it goes.
void keep_window_open();

// The value of an environment variable, or nothing when it is not defined.
std::optional<std::string> get_env(const char* name);

// Ends the process with the given status after flushing standard output
// (a failed flush ends it with status 2, as streams.h says; so does a status of 0
// when something written to standard error was lost).
[[noreturn]] void exit_process(int status);

} // namespace port
