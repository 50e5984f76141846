/*
 * Tests the URL helpers. `resolve_url` joins a base and a reference, `url_scheme` and
 * `is_http_url` classify a URL by its scheme, and `percent_encode_segment` escapes one path
 * segment.
 */
#include <gtest/gtest.h>

#include "port/url.h"

namespace {

// RFC 3986 section 5.4's examples against its base, then the shapes that
// Location headers take in practice.
TEST(Url, ReferencesResolved) {
    // `url` is the full URL expected from resolving `reference` against `base`.
    struct Row {
        const char* base;
        const char* reference;
        const char* url;
    };
    // The base shared by the RFC 3986 section 5.4 rows.
    constexpr const char* rfc = "http://a/b/c/d;p?q";
    const Row rows[] = {
        {rfc, "g:h", "g:h"},
        {rfc, "g", "http://a/b/c/g"},
        {rfc, "./g", "http://a/b/c/g"},
        {rfc, "g/", "http://a/b/c/g/"},
        {rfc, "/g", "http://a/g"},
        {rfc, "//g", "http://g"},
        {rfc, "?y", "http://a/b/c/d;p?y"},
        {rfc, "g?y", "http://a/b/c/g?y"},
        {rfc, "#s", "http://a/b/c/d;p?q#s"},
        {rfc, "g?y#s", "http://a/b/c/g?y#s"},
        {rfc, ";x", "http://a/b/c/;x"},
        {rfc, "", "http://a/b/c/d;p?q"},
        {rfc, ".", "http://a/b/c/"},
        {rfc, "..", "http://a/b/"},
        {rfc, "../g", "http://a/b/g"},
        {rfc, "../..", "http://a/"},
        {rfc, "../../../g", "http://a/g"},
        {rfc, "/./g", "http://a/g"},
        {rfc, "/../g", "http://a/g"},
        {rfc, "g.", "http://a/b/c/g."},
        {rfc, "..g", "http://a/b/c/..g"},
        {rfc, "./g/.", "http://a/b/c/g/"},
        {rfc, "g/../h", "http://a/b/c/h"},
        {rfc, "g;x=1/../y", "http://a/b/c/y"},
        {rfc, "g?y/./x", "http://a/b/c/g?y/./x"},
        {rfc, "g#s/../x", "http://a/b/c/g#s/../x"},
        {"http://a.test:8080/x/y?q=1", "https://b.test/z", "https://b.test/z"},
        {"http://a.test:8080/x/y?q=1", "?q=2", "http://a.test:8080/x/y?q=2"},
        {"http://a.test:8080/x/y?q=1", "z/w", "http://a.test:8080/x/z/w"},
        {"http://a.test", "z", "http://a.test/z"},
        {"https://a.test/x", "//c.test/d", "https://c.test/d"},
        {"https://a.test/x", "/p?next=http://e.test", "https://a.test/p?next=http://e.test"},
        {"HTTPS://a.test/x", "HTTP://B.test/Y", "http://B.test/Y"},
        {"HTTPS://a.test/x#top", "", "https://a.test/x"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(port::resolve_url(r.base, r.reference), r.url) << r.base << " + " << r.reference;
}

TEST(Url, SchemesInAnyCase) {
    struct Row {
        const char* url;
        const char* scheme;
        bool http;
    };
    // `url_scheme` returns the scheme in lower case, or an empty string when the text does not
    // begin with a letter followed by scheme characters and a colon. `is_http_url` also needs "//"
    // after the scheme, so "http:a.test" is not an HTTP URL.
    const Row rows[] = {
        {"https://a.test/", "https", true}, {"HTTP://a.test", "http", true},
        {"hTTpS://a.test", "https", true},  {"ftp://a.test/", "ftp", false},
        {"http:a.test", "http", false},     {"/relative", "", false},
        {"1http://a.test", "", false},      {"", "", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(port::url_scheme(r.url), r.scheme) << r.url;
        EXPECT_EQ(port::is_http_url(r.url), r.http) << r.url;
    }
}

TEST(Url, PathSegmentsEncoded) {
    // Letters, digits and "-._~" pass through unchanged.
    EXPECT_EQ(port::percent_encode_segment("a-b.c_d~e09AZ"), "a-b.c_d~e09AZ");
    // Every other byte becomes "%" plus two upper-case hex digits. So the UTF-8 é, bytes C3 A9,
    // becomes "%C3%A9", and "/" becomes "%2F", so the segment cannot add a path level.
    EXPECT_EQ(port::percent_encode_segment("x?y#z/w %\xc3\xa9"), "x%3Fy%23z%2Fw%20%25%C3%A9");
}

} // namespace
