// Private files of the user: the cache folder, and files in it that only
// this user can have written. Each backend (files_posix.cpp,
// files_win32.cpp) opens them so that nothing planted there is followed,
// blocks the run or is taken for the program's own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace port {

// The user's cache folder (%LOCALAPPDATA% on Windows, $XDG_CACHE_HOME or
// ~/.cache elsewhere) in UTF-8, or nothing when there is none.
std::optional<std::string> user_cache_dir();

// Makes sure dir is a private folder. With create, it is made (for the
// user only) when missing, and closed to others when it is the user's; a
// link or file at its name is left as it is. True when it is then a real
// folder, not a link, owned by the user and writable by nobody else. Meant
// for folders inside a private one.
bool private_dir(const std::filesystem::path& dir, bool create);

// Makes dir and the folders above it that are missing, each for the user
// only whatever the umask (on Windows with the rights of the folder above).
// True when they all stand.
bool make_user_folders(const std::filesystem::path& dir);

// True when something of any kind (a link too, even a broken one) is at
// the name itself.
bool something_at(const std::filesystem::path& path);

// The contents of a file that only this user can have written: a regular
// file, not a link, owned by the user, writable by nobody else, of at most
// max_size bytes. Nothing otherwise, at once: a FIFO or a device is never
// waited on or read.
std::optional<std::string> read_private_file(const std::filesystem::path& file, std::size_t max_size);

// Puts contents in file: written to a new file with a unique name beside
// it, created for the user only and never through a link, then renamed over
// file. False when that failed; nothing is left behind then.
bool replace_private_file(const std::filesystem::path& file, std::string_view contents);

} // namespace port
