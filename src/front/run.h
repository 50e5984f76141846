// The run: command line in, one lookup, exit status out.
#pragma once

#include <string>
#include <vector>

namespace whois {

// Performs one run with the given words (argv[0] first) and returns the
// exit status. Only the run writes the final error (see base/result.h); an
// output that cannot be written still ends the process from the port layer.
int run(const std::vector<std::string>& args);

} // namespace whois
