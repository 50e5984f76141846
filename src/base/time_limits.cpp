#include "time_limits.h"

#include <optional>
#include <string>

#include "base/text.h"
#include "bounds.h"
#include "port/process.h"
#include "port/sockets.h"

namespace whois {

namespace {

// The limit, or the shorter one a test asks for in the variable (whole
// seconds, 1 or more); anything else in it is ignored.
std::chrono::milliseconds test_limit(const char* variable, std::chrono::milliseconds limit) {
    std::optional<std::string> text = port::get_env(variable);
    if (!text || text->empty() || text->size() > 6) return limit;
    long seconds = 0;
    for (char c : *text) {
        if (!is_ascii_digit(c)) return limit;
        seconds = seconds * 10 + (c - '0');
    }
    std::chrono::milliseconds asked = std::chrono::seconds(seconds);
    return seconds > 0 && asked < limit ? asked : limit;
}

} // namespace

port::SpeedRule low_speed_rule() {
    return {limits::low_speed_bytes, test_limit("WHOIS_TEST_LOW_SPEED_SECONDS", limits::low_speed_window)};
}

std::chrono::milliseconds rdap_request_limit() {
    return test_limit("WHOIS_TEST_RDAP_SECONDS", limits::rdap_request_timeout);
}

} // namespace whois
