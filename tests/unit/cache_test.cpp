/*
 * Tests the cache code: how long an HTTP answer may be kept, how a key part becomes a file name,
 * where entries live below the user's cache folder, and which files are read, written or refused.
 * CacheScope points the platform's cache variable at a fresh temporary folder for the length of
 * one test and restores it afterwards, so each test that touches files builds one first. On POSIX
 * systems, links, FIFOs, loose permissions and foreign owners are planted where an entry belongs.
 * On Windows, a write grant to everyone is tried instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <vector>
#include <optional>
#include <string>

#include "base/cache.h"
#include "port/http.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// This is the variable the cache code is expected to find the user's cache folder in on this
// platform. set_variable overwrites it for the whole process.
constexpr const char* cache_variable = "LOCALAPPDATA";
void set_variable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
#else
constexpr const char* cache_variable = "XDG_CACHE_HOME";
void set_variable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
#endif

// The user's cache folder is a fresh folder for one test, removed after it.
class CacheScope {
public:
    // The folder name joins the suite, the test, a steady-clock count and a random number, so
    // repeated or parallel runs of one test do not share a folder. Any leftover with that name is
    // removed before the folder is made afresh.
    CacheScope() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               (std::string("whois-cache-") + info->test_suite_name() + "-" + info->name() + "-" +
                std::to_string(now()) + "-" + std::to_string(std::random_device{}()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The old value is kept only if the variable was set at all.
        const char* was = std::getenv(cache_variable);
        if (was) saved = was;
        set_variable(cache_variable, root.string());
    }
    CacheScope(const CacheScope&) = delete;
    CacheScope& operator=(const CacheScope&) = delete;
    ~CacheScope() {
        // A variable that was unset before the test comes back set to an empty string.
        set_variable(cache_variable, saved.value_or(""));
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        fs::remove_all(root, ec);
    }
    fs::path root;

private:
    static long long now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
    std::optional<std::string> saved;
};

// Reverses cache_file_name: %xx back to its byte.
std::string decoded(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A '%' counts as an escape only with two more bytes after it, and those bytes are read as
        // hex. So "a%2fb" gives "a/b", while a '%' near the end is copied as it is.
        if (name[i] == '%' && i + 2 < name.size()) {
            out += static_cast<char>(std::stoi(std::string(name.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Lifetimes are whole seconds measured from now, given in epoch seconds. The first check ties the
// fixed now to 22:13:20 GMT so the table's dates can be read against it. An Expires of 23:13:20 is
// 3600 seconds ahead. With a Date of 23:00:00, the server's own clock gives 23:13:20 minus
// 23:00:00 = 800 seconds.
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
        {"max-age=600, no-cache", "", "", 0},
        {"", "Tue, 14 Nov 2023 23:13:20 GMT", "", 3600},
        {"", "Tue, 14 Nov 2023 23:13:20 GMT", "Tue, 14 Nov 2023 23:00:00 GMT", 800}, // the server's clock
        {"", "Tue, 14 Nov 2023 21:00:00 GMT", "", 0},                                // already past
        {"", "0", "", 0},
        {"", "", "", 86400},       // nothing said: a day
        {"public", "", "", 86400}, // nothing said about time
        {"", "soon", "", 0},       // an Expires that cannot be read: expired
    };
    // Only the three header fields are set. Every other field of the response keeps its default.
    for (const Row& r : rows) {
        port::HttpResponse h;
        h.cache_control = r.cache_control;
        h.expires = r.expires;
        h.date = r.date;
        EXPECT_EQ(whois::cache_lifetime(h, now), r.seconds) << r.cache_control << " | " << r.expires;
    }
    // These must not parse: an empty string, a date without GMT, a day that does not exist, and an
    // unknown month.
    for (const char* bad :
         {"", "Tue, 14 Nov 2023 22:13:20", "Tue, 31 Feb 2023 22:13:20 GMT", "Tue, 14 Xyz 2023 22:13:20 GMT"})
        EXPECT_FALSE(whois::parse_http_date(bad).has_value()) << bad;
}

// The parts are chosen so that case folding, escaping, dots and Windows device names would merge
// or spoil them if cache_file_name handled them badly.
TEST(CacheNames, EveryPartHasANameOfItsOwn) {
    std::set<std::string> parts = {"https://data.iana.org/rdap/",
                                   "sa_b/",
                                   "sa/b/",
                                   "sa%2fb",
                                   "A",
                                   "a",
                                   "a.",
                                   "a..b",
                                   ".",
                                   "..",
                                   ".hidden",
                                   "con",
                                   "CON",
                                   "con.json",
                                   "com1",
                                   "lpt9.txt",
                                   "nul.",
                                   "xn--p1ai",
                                   "\xd1\x80\xd1\x84",
                                   "dns.json"};
    // All 256 one-byte parts are added, so the name of every byte is checked once.
    for (int b = 0; b < 256; ++b) parts.emplace(1, static_cast<char>(b));
    std::set<std::string> seen;
    for (const std::string& part : parts) {
        std::string name = whois::cache_file_name(part);
        // Decodes to the part: no two parts share a name. Only lower-case
        // letters, so a file system that ignores case cannot join two.
        EXPECT_EQ(decoded(name), part) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.%"), std::string::npos)
            << name;
        // Never ".", "..", hidden, a trailing dot Windows would drop, or a
        // device name.
        EXPECT_NE(name.front(), '.') << name;
        EXPECT_NE(name.back(), '.') << name;
        // Only the stem before the first dot is compared, so names such as con.json or lpt9.txt
        // are covered as well.
        std::string stem = name.substr(0, name.find('.'));
        for (const char* device : {"con", "prn", "aux", "nul", "com1", "lpt9"}) EXPECT_NE(stem, device);
    }
    // Readable where it can be.
    EXPECT_EQ(whois::cache_file_name("https://data.iana.org/rdap/"), "https%3a%2f%2fdata.iana.org%2frdap%2f");
}

TEST(CacheNames, PathsBelowTheCacheFolder) {
    CacheScope scope;
    // Each part becomes one folder level below whois in the cache folder. An empty part, or one of
    // 201 bytes, gives no path at all.
    EXPECT_EQ(whois::cache_path({"iana", "com"}), scope.root / "whois" / "iana" / "com");
    EXPECT_FALSE(whois::cache_path({"iana", ""}).has_value());
    EXPECT_FALSE(whois::cache_path({"iana", std::string(201, 'a')}).has_value());
}

TEST(CacheFile, WrittenEntryReadsBackWithItsLifetime) {
    CacheScope scope;
    const fs::path file = *whois::cache_path({"rdap", "https://example.test/", "dns.json"});
    // The body holds line breaks and a NUL. The explicit length 24 keeps the bytes after the NUL,
    // and the entry must come back byte for byte.
    const std::string body("line one\nline two\n\0bytes", 24);
    ASSERT_TRUE(whois::cache_write(file, body, 1'700'000'600));
    std::optional<whois::CacheEntry> e = whois::cache_read(file);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->body, body);
    EXPECT_EQ(e->expires, 1'700'000'600);
    // An entry is fresh only strictly before its expiry: one second earlier is fresh, the expiry
    // second itself is not.
    EXPECT_TRUE(e->fresh(1'700'000'599));
    EXPECT_FALSE(e->fresh(1'700'000'600));
    // Written again: replaced, not appended, and no temporary file stays.
    ASSERT_TRUE(whois::cache_write(file, "new", 5));
    EXPECT_EQ(whois::cache_read(file)->body, "new");
    // After the second write, the entry is the only thing left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(whois::cache_read(file.parent_path() / "missing").has_value());
    // Outside the program's own folder nothing is read or written.
    EXPECT_FALSE(whois::cache_write(scope.root / "elsewhere", "x", 5));
}

TEST(CacheFile, WhatIsNotAnEntryIsNotRead) {
    CacheScope scope;
    const fs::path file = *whois::cache_path({"iana", "com"});
    ASSERT_TRUE(whois::cache_write(file, "kept", 5));
    // Each text is refused as a header: empty, no number, a number followed by other bytes, a
    // number too large, another tag, and no line end after the number. The form written is
    // "whois-cache <expires>", a line break, then the body, as the last check of
    // PlantedFilesAreRefused shows.
    for (const char* text : {"", "whois-cache \n", "whois-cache 12x\nbody",
                             "whois-cache 99999999999999999999\n", "other 5\nbody", "whois-cache 5"}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(whois::cache_read(file).has_value()) << text;
    }
    fs::remove(file);
    // A folder in the entry's place can be neither read nor written over.
    fs::create_directory(file);
    EXPECT_FALSE(whois::cache_read(file).has_value());
    EXPECT_FALSE(whois::cache_write(file, "x", 5));
    // A file where a folder belongs is the user's: it stays, and nothing is
    // kept below it.
    const fs::path deeper = *whois::cache_path({"iana", "com", "x"});
    EXPECT_FALSE(whois::cache_read(deeper).has_value());
    fs::remove(file);
    // A plain file now sits where the folder holding deeper would be.
    std::ofstream(file) << "planted";
    EXPECT_FALSE(whois::cache_read(deeper).has_value());
    EXPECT_FALSE(whois::cache_write(deeper, "x", 5));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "planted");
}

#ifndef _WIN32

// Things planted where an entry or its folder belongs. Each is refused at
// once (a FIFO would block a plain open). What the program did not make is
// left as it is and nothing is written; a folder of the user's that others
// may write to is closed to them and used.
TEST(CacheFile, PlantedFilesAreRefused) {
    CacheScope scope;
    const fs::path file = *whois::cache_path({"rdap", "https://example.test/", "dns.json"});
    const fs::path folder = file.parent_path();
    const fs::path elsewhere = scope.root / "elsewhere";
    // An expiry of INT64_MAX keeps this entry fresh whatever the clock says. Its copy in elsewhere
    // is a good entry for the links to point at.
    ASSERT_TRUE(whois::cache_write(file, "{}", INT64_MAX));
    fs::copy_file(file, elsewhere);
    struct Row {
        const char* name;
        std::function<bool()> plant; // false when this system cannot plant it
        fs::path target;             // the name planted
        bool used = false;           // a write then keeps an entry there
    };
    const Row rows[] = {
        {"link to a good file",
         [&] {
             fs::create_symlink(elsewhere, file);
             return true;
         },
         file},
        {"FIFO", [&] { return ::mkfifo(file.c_str(), 0600) == 0; }, file},
        {"writable by the group",
         [&] {
             fs::copy_file(elsewhere, file);
             fs::permissions(file, fs::perms::group_write, fs::perm_options::add);
             return true;
         },
         file},
        {"writable by others",
         [&] {
             fs::copy_file(elsewhere, file);
             fs::permissions(file, fs::perms::others_write, fs::perm_options::add);
             return true;
         },
         file},
        {"owned by another user",
         [&] {
             fs::copy_file(elsewhere, file);
             // Ids 65534 name another user. chown fails without the right privileges, and the row
             // is then skipped.
             return ::chown(file.c_str(), 65534, 65534) == 0;
         },
         file},
        {"folder linked elsewhere",
         [&] {
             fs::create_directory(scope.root / "other");
             ::chmod((scope.root / "other").c_str(), 0700);
             fs::copy_file(elsewhere, scope.root / "other" / "dns.json");
             fs::create_directory_symlink(scope.root / "other", folder);
             return true;
         },
         folder},
        {"folder writable by others",
         [&] {
             fs::create_directory(folder);
             // perms::all lets everyone write, yet the folder belongs to the user. The row expects
             // the folder to be closed to others and then used.
             fs::permissions(folder, fs::perms::all);
             fs::copy_file(elsewhere, file);
             return true;
         },
         folder, true},
    };
    for (const Row& r : rows) {
        // Each row starts from an empty private folder. Rows that plant the folder itself remove
        // it first, so the plant takes its place.
        fs::remove_all(folder);
        ASSERT_TRUE(fs::create_directory(folder));
        ::chmod(folder.c_str(), 0700);
        if (r.target == folder) fs::remove(folder);
        // A plant this system cannot make skips the row.
        if (!r.plant()) continue;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(whois::cache_read(file).has_value()) << r.name;
        // The read must return at once. An open that waited on the FIFO for a writer would take
        // longer than this bound.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << r.name;
        // The planted node's own type, read without following links, is kept to check after the
        // write that it was left as it was.
        fs::file_status planted = fs::symlink_status(r.target);
        EXPECT_EQ(whois::cache_write(file, "{}", INT64_MAX), r.used) << r.name;
        EXPECT_EQ(whois::cache_read(file).has_value(), r.used) << r.name;
        if (!r.used) {
            EXPECT_EQ(fs::symlink_status(r.target).type(), planted.type()) << r.name;
        }
    }
    // What the links pointed to is untouched.
    for (const fs::path& p : {elsewhere, scope.root / "other" / "dns.json"}) {
        std::ifstream in(p, std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "whois-cache " + std::to_string(INT64_MAX) + "\n{}") << p;
    }
    // The linked-to folder still holds only the one copied file, so nothing was written through
    // the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(scope.root / "other"), fs::directory_iterator()), 1);
    // The last row leaves the folder with group and others' write removed.
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
}

#else

// Lets everyone write to a file or folder, beside the rights it has.
bool grant_everyone_write(const fs::path& p) {
    // The current access list is read and extended by one grant, so every right the path already
    // had remains.
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(p.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                              nullptr, &sd) != ERROR_SUCCESS)
        return false;
    EXPLICIT_ACCESSW everyone{};
    everyone.grfAccessPermissions = FILE_GENERIC_WRITE;
    everyone.grfAccessMode = GRANT_ACCESS;
    everyone.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    everyone.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    PACL changed = nullptr;
    bool ok =
        SetEntriesInAclW(1, &everyone, old, &changed) == ERROR_SUCCESS &&
        SetNamedSecurityInfoW(const_cast<wchar_t*>(p.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, changed, nullptr) == ERROR_SUCCESS;
    // The new list and the descriptor from GetNamedSecurityInfoW are both released here, whatever
    // the outcome.
    LocalFree(changed);
    LocalFree(sd);
    return ok;
}

// A file or folder that others may write to is not read from; the entry
// written again is the program's own.
TEST(CacheFile, FilesOthersMayWriteAreRefused) {
    CacheScope scope;
    const fs::path file = *whois::cache_path({"iana", "com"});
    // The file is opened to everyone first, then its folder. The folder is rebuilt each time, so
    // only one grant is in place.
    for (const fs::path& opened : {file, file.parent_path()}) {
        fs::remove_all(file.parent_path());
        ASSERT_TRUE(whois::cache_write(file, "kept", 5));
        ASSERT_TRUE(grant_everyone_write(opened)) << opened;
        EXPECT_FALSE(whois::cache_read(file).has_value()) << opened;
    }
    // Once the folder is rebuilt without the grant, a freshly written entry reads back.
    fs::remove_all(file.parent_path());
    ASSERT_TRUE(whois::cache_write(file, "kept", 5));
    EXPECT_TRUE(whois::cache_read(file).has_value());
}

#endif

} // namespace
