// The referrals one lookup follows, over port 43 and RDAP alike: both paths
// stop at the same limit, with the same message, and show each referral
// they take in the same words.
#pragma once

#include <string_view>

#include "base/result.h"

namespace whois {

class ReferralChain {
public:
    // Takes one more referral to target: fails when that passes the limit,
    // else shows "Found a referral to TARGET." when announce is set.
    Result<void> follow(std::string_view target, bool announce = true);

private:
    int followed_ = 0;
};

} // namespace whois
