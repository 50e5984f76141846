#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/cache.h"
#include "port/http.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed after it.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("whois-cache-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(CacheLifetime, FromHeaders) {
    const std::int64_t now = 1'700'000'000;
    const std::int64_t date = *whois::parse_http_date("Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(date, now);
    struct Row {
        const char* cache_control;
        const char* expires;
        const char* date;
        std::int64_t seconds;
    };
    const Row rows[] = {
        {"max-age=3600", "", "", 3600},
        {"public, MAX-AGE=600", "Thu, 01 Jan 1970 00:00:00 GMT", "", 600}, // max-age wins
        {"max-age=999999", "", "", 86400},                                 // a day at most
        {"no-store, max-age=600", "", "", 0},
        {"no-cache", "", "", 0},
        {"", "Tue, 14 Nov 2023 23:13:20 GMT", "", 3600},
        {"", "Tue, 14 Nov 2023 23:13:20 GMT", "Tue, 14 Nov 2023 23:00:00 GMT", 800}, // the server's clock
        {"", "Tue, 14 Nov 2023 21:00:00 GMT", "", 0},                                // already past
        {"", "0", "", 0},
        {"", "", "", 0},
    };
    for (const Row& r : rows) {
        port::HttpResponse h;
        h.cache_control = r.cache_control;
        h.expires = r.expires;
        h.date = r.date;
        EXPECT_EQ(whois::cache_lifetime(h, now), r.seconds) << r.cache_control << " | " << r.expires;
    }
    for (const char* bad :
         {"", "Tue, 14 Nov 2023 22:13:20", "Tue, 31 Feb 2023 22:13:20 GMT", "Tue, 14 Xyz 2023 22:13:20 GMT"})
        EXPECT_FALSE(whois::parse_http_date(bad).has_value()) << bad;
}

TEST(CacheFile, WrittenEntryReadsBackWithItsLifetime) {
    TempDir dir;
    const fs::path file = dir.path / "a" / "b" / "entry";
    const std::string body("line one\nline two\n\0bytes", 24);
    ASSERT_TRUE(whois::cache_write(file, body, 1'700'000'600));
    std::optional<whois::CacheEntry> e = whois::cache_read(file);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->body, body);
    EXPECT_EQ(e->expires, 1'700'000'600);
    EXPECT_TRUE(e->fresh(1'700'000'599));
    EXPECT_FALSE(e->fresh(1'700'000'600));
    // Written again: replaced, not appended.
    ASSERT_TRUE(whois::cache_write(file, "new", 5));
    EXPECT_EQ(whois::cache_read(file)->body, "new");
    EXPECT_FALSE(whois::cache_read(dir.path / "missing").has_value());
}

} // namespace
