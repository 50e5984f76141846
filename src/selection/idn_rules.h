// The rules of IDNA2008 that a name's converted form must still pass and
// that libidn2 leaves to its caller: LDH labels, no empty label, and the
// Bidi Rule across the labels of a name with a right-to-left label.
#pragma once

#include <string>
#include <string_view>

namespace whois {

// Why a converted name breaks those rules, or "" when it keeps them. ascii
// is the name in ASCII form, unicode the same name with its A-labels
// decoded (label for label); one trailing dot, the root, is allowed.
std::string converted_name_fault(std::string_view ascii, std::string_view unicode);

} // namespace whois
