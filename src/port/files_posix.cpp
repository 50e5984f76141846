// POSIX backend of the private files.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "process.h"

namespace port {

namespace {

// Owned by this user and writable by no one else.
bool is_private(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t w = ::write(fd, data.data(), data.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
}

// A name beside file that no other run picks at the same moment.
std::filesystem::path temporary_name(const std::filesystem::path& file, unsigned attempt) {
    auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    char tag[64];
    std::snprintf(tag, sizeof tag, ".%ld.%llx.%u", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(tick), attempt);
    // '~' never starts an entry's own name, so a leftover is never read.
    return file.parent_path() / ("~" + file.filename().string() + tag);
}

} // namespace

std::optional<std::string> user_cache_dir() {
    // A relative XDG_CACHE_HOME is invalid and ignored.
    std::optional<std::string> xdg = get_env("XDG_CACHE_HOME");
    if (xdg && !xdg->empty() && xdg->front() == '/') return xdg;
    std::optional<std::string> home = get_env("HOME");
    if (home && !home->empty()) return *home + "/.cache";
    return std::nullopt;
}

bool private_dir(const std::filesystem::path& dir, bool create) {
    // Anything already at the name that is no folder (a link, a file) is
    // the user's: it stays, and the check below refuses it.
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // A folder of ours that others may write to (made so under a loose
    // umask) is closed to them before anything is written in it; what they
    // may have put there is not the user's and is refused file by file.
    if (create && !is_private(st)) return ::fchmod(d.fd, st.st_mode & 0755) == 0;
    return is_private(st);
}

bool make_user_folders(const std::filesystem::path& dir) {
    // mkdir's mode is only narrowed by the umask: 0700 stays 0700 or less.
    std::filesystem::path made;
    for (const std::filesystem::path& step : dir) {
        made /= step;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool something_at(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> read_private_file(const std::filesystem::path& file, std::size_t max_size) {
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
    // writer; the type check below then refuses it unread.
    Fd in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || !is_private(st) ||
        static_cast<std::uintmax_t>(st.st_size) > max_size)
        return std::nullopt;
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    while (have < data.size()) {
        ssize_t r = ::read(in.fd, data.data() + have, data.size() - have);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::nullopt;
        if (r == 0) break;
        have += static_cast<std::size_t>(r);
    }
    data.resize(have); // shortened meanwhile: what was there
    return data;
}

bool replace_private_file(const std::filesystem::path& file, std::string_view contents) {
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path part = temporary_name(file, attempt);
        Fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool done = write_all(out.fd, contents) && ::close(out.fd) == 0;
        out.fd = -1;
        // rename replaces a link at file itself, never what it points to.
        if (done && ::rename(part.c_str(), file.c_str()) == 0) return true;
        ::unlink(part.c_str());
        return false;
    }
    return false;
}

} // namespace port
