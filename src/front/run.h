// The run: command line in, one lookup, exit status out.
#pragma once

#include <string>
#include <vector>

namespace whois {

// Performs one run with the given words (argv[0] first) and returns the
// exit status. Fatal errors end the process from deeper down with status 2.
int run(const std::vector<std::string>& args);

} // namespace whois
