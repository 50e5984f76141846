#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection/tunnel.h"
#include "rows.h"

namespace {

// `object` is the address text given to the converter, and `endpoint` is the dotted IPv4 it must
// yield.
struct Case {
    const char* object;
    const char* endpoint;
};

// `ROW_TEST` registers pointers into this table, so it is kept in a function-local static that
// lives until the tests have run.
const std::vector<Case>& sixto4_cases() {
    static const std::vector<Case> cases = {
        {"2002:c000:0201::1", "192.0.2.1"},
        {"2002:C000:0201::1", "192.0.2.1"},
        {"2002:c000:201", "192.0.2.1"},
        {"2002:ffff:ffff:1:2:3:4:5", "255.255.255.255"},
        {"2002:0:0:", "0.0.0.0"},
        {"2002:c000::1", "0.0.0.0"}, // abbreviated third group
        {"2002::1", "0.0.0.0"},      // no second group
        {"2002:c000", "0.0.0.0"},
        {" 2002:c000:0201::", "0.0.0.0"}, // must begin with 2002: exactly
        {"02002:c000:0201::", "0.0.0.0"},
        {"2001:c000:0201::", "0.0.0.0"},
        // What the number reader accepts besides plain hex digits.
        {"2002: c000:\t0201::", "192.0.2.1"},
        {"2002:c000 :0201::", "0.0.0.0"},
        {"2002:0xc000:0X201::", "192.0.2.1"},
        {"2002:+c000:0201::", "192.0.2.1"},
        {"2002:-0:0201::", "0.0.2.1"},
        {"2002:-1:0201::", "0.0.0.0"}, // wraps past 16 bits
        {"2002:0x:0201::", "0.0.0.0"},
        {"2002:-:0201::", "0.0.0.0"},
        {"2002:c000:0201zz", "192.0.2.1"},
        // Groups wider than 16 bits never make a longer text.
        {"2002:10000:0201::", "0.0.0.0"},
        {"2002:c000:ffffffffffffffffffff::", "0.0.0.0"},
        {"2002:0000c000:00000201::", "192.0.2.1"},
    };
    return cases;
}

// This gives the text each row is named by. `rows::test_name` turns "2002:c000:0201::1" into
// "Tunnel.SixToFourEndpoint/2002_c000_0201_1". The upper-case row gets a different name,
// "2002_C000_0201_1".
const char* object_of(const Case& c) { return c.object; }

ROW_TEST(Tunnel, SixToFourEndpoint, sixto4_cases(), object_of) {
    EXPECT_EQ(whois::convert_6to4(row.object), row.endpoint) << row.object;
}

const std::vector<Case>& teredo_cases() {
    static const std::vector<Case> cases = {
        {"2001:0:c633:6401:0:f227:3fff:fdfe", "192.0.2.1"},
        {"2001:0000:4136:e378:8000:63bf:3FFF:FDFE", "192.0.2.1"},
        {"2001:0:c633:6401:0:f227:ffff:ffff", "0.0.0.0"},
        {"2001:0:c633:6401:0:f227:0:0", "255.255.255.255"},
        {"2001::c633:6401:0:f227:3fff:fdfe", "0.0.0.0"}, // empty group skipped nowhere
        {"2001:0:c633:6401:0:f227:3fff", "0.0.0.0"},
        {"2001:0:c633:6401:0:f227::fdfe", "0.0.0.0"},
        {"2001:0:c633:6401:f227:3fff:fdfe", "0.0.0.0"}, // one group short
        {"2001: 0:c633:6401:0:f227: 3fff: fdfe", "192.0.2.1"},
        {"2001:0:c633:6401:0:f227:13fff:fdfe", "0.0.0.0"},
        {"2001:0:c633:6401:0:f227:-3fff:fdfe", "0.0.0.0"},
        {"2002:0:c633:6401:0:f227:3fff:fdfe", "0.0.0.0"},
    };
    return cases;
}

ROW_TEST(Tunnel, TeredoEndpoint, teredo_cases(), object_of) {
    EXPECT_EQ(whois::convert_teredo(row.object), row.endpoint) << row.object;
}

} // namespace
