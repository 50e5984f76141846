// Win32 backend of the private files.
#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <string>

#include "files.h"
#include "process.h"

namespace port {

namespace {

// Closes a handle when it goes out of scope.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// The user's own SID from the process token, or the default owner of what
// it creates (an elevated administrator's files belong to Administrators).
bool is_users_sid(PSID sid, TOKEN_INFORMATION_CLASS which) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    Handle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.h, which, nullptr, 0, &size);
    if (size == 0) return false;
    auto buf = std::make_unique<unsigned char[]>(size);
    if (!GetTokenInformation(token.h, which, buf.get(), size, &size)) return false;
    PSID mine = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buf.get())->User.Sid
                                   : reinterpret_cast<TOKEN_OWNER*>(buf.get())->Owner;
    return EqualSid(sid, mine) != FALSE;
}

// Rights that let their holder change a file or what a folder holds.
constexpr DWORD write_rights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                               GENERIC_ALL;

// Those who may write to the user's files anyway: the user, the system and
// the administrators.
bool is_trusted_sid(PSID sid) {
    return is_users_sid(sid, TokenUser) || is_users_sid(sid, TokenOwner) ||
           IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           IsWellKnownSid(sid, WinCreatorOwnerSid);
}

// True when the access list lets anyone else write (no list lets everyone).
bool others_may_write(const ACL* dacl) {
    if (dacl == nullptr) return true;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) return true;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & write_rights) != 0 && !is_trusted_sid(&allowed->SidStart)) return true;
    }
    return false;
}

// A file or folder owned by this user that no one else may write to.
bool is_private(HANDLE h) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool mine = owner != nullptr && (is_users_sid(owner, TokenUser) || is_users_sid(owner, TokenOwner)) &&
                !others_may_write(dacl);
    LocalFree(sd);
    return mine;
}

// Opens a name itself, never the target of a link or junction in its place.
HANDLE open_no_follow(const std::filesystem::path& p, DWORD access, DWORD flags) {
    return CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool write_all(HANDLE h, std::string_view data) {
    while (!data.empty()) {
        DWORD chunk = data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!WriteFile(h, data.data(), chunk, &written, nullptr) || written == 0) return false;
        data.remove_prefix(written);
    }
    return true;
}

// A name beside file that no other run picks at the same moment.
std::filesystem::path temporary_name(const std::filesystem::path& file, unsigned attempt) {
    LARGE_INTEGER tick{};
    QueryPerformanceCounter(&tick);
    // '~' never starts an entry's own name, so a leftover is never read.
    std::wstring name = L"~" + file.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                        L"." + std::to_wstring(tick.QuadPart) + L"." + std::to_wstring(attempt);
    return file.parent_path() / name;
}

} // namespace

std::optional<std::string> user_cache_dir() {
    std::optional<std::string> local = get_env("LOCALAPPDATA");
    if (local && !local->empty()) return local;
    return std::nullopt;
}

bool private_dir(const std::filesystem::path& dir, bool create) {
    // Anything already at the name that is no folder (a link, a file) is
    // the user's: it stays, and the check below refuses it.
    if (create && !CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    Handle d(open_no_follow(dir, READ_CONTROL, FILE_FLAG_BACKUP_SEMANTICS));
    BY_HANDLE_FILE_INFORMATION info{};
    return d.h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(d.h, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && is_private(d.h);
}

bool make_user_folders(const std::filesystem::path& dir) {
    // New folders take the rights of %LOCALAPPDATA%, which is the user's.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return !ec;
}

bool something_at(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> read_private_file(const std::filesystem::path& file, std::size_t max_size) {
    Handle in(open_no_follow(file, GENERIC_READ | READ_CONTROL, FILE_ATTRIBUTE_NORMAL));
    BY_HANDLE_FILE_INFORMATION info{};
    if (in.h == INVALID_HANDLE_VALUE || GetFileType(in.h) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(in.h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        info.nFileSizeHigh != 0 || info.nFileSizeLow > max_size || !is_private(in.h))
        return std::nullopt;
    std::string data(info.nFileSizeLow, '\0');
    std::size_t have = 0;
    while (have < data.size()) {
        DWORD got = 0;
        if (!ReadFile(in.h, data.data() + have, static_cast<DWORD>(data.size() - have), &got, nullptr))
            return std::nullopt;
        if (got == 0) break;
        have += got;
    }
    data.resize(have); // shortened meanwhile: what was there
    return data;
}

bool replace_private_file(const std::filesystem::path& file, std::string_view contents) {
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path part = temporary_name(file, attempt);
        // CREATE_NEW fails on any existing name, a link included.
        HANDLE raw = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (raw == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        bool done = write_all(raw, contents);
        done = CloseHandle(raw) && done;
        // Replaces a link at file itself, never what it points to.
        if (done && MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        DeleteFileW(part.c_str());
        return false;
    }
    return false;
}

} // namespace port
