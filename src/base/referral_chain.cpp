/*
 * follow counts before testing, so with max_referrals at 10 the eleventh referral of one chain
 * fails.
 */
#include "referral_chain.h"

#include <string>

#include "base/errors.h"
#include "port/streams.h"
#include "bounds.h"

namespace whois {

Result<void> ReferralChain::follow(std::string_view target, bool announce) {
    if (++followed_ > limits::max_referrals) return too_many_referrals(limits::max_referrals);
    if (announce) port::out_write("\n\nFound a referral to " + std::string(target) + ".\n\n");
    return {};
}

} // namespace whois
