#ifdef _WIN32

#include "win32_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h> // needs windows.h first

namespace port::win32 {

namespace {

// Length of the UTF-8 sequence that text starts with: its length when it is
// complete and valid, 0 when the first byte is not the start of one, and -1
// when text ends inside a sequence that is valid so far.
int utf8_sequence(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t tail;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        tail = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        tail = 2;
        if (c == 0xE0) lo = 0xA0; // overlong
        if (c == 0xED) hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        tail = 3;
        if (c == 0xF0) lo = 0x90; // overlong
        if (c == 0xF4) hi = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= tail; ++i) {
        if (i == text.size()) return -1;
        if (byte(i) < lo || byte(i) > hi) return 0;
        lo = 0x80;
        hi = 0xBF;
    }
    return static_cast<int>(tail + 1);
}

} // namespace

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string error_text(unsigned long code) {
    wchar_t buf[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             buf, sizeof buf / sizeof buf[0], nullptr);
    while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ')) --n;
    if (n == 0) return "Unknown error " + std::to_string(code);
    return utf8_from_wide(std::wstring_view(buf, n));
}

void set_binary_mode(int fd) { _setmode(fd, _O_BINARY); }

std::vector<std::string> words_from_command_line(const wchar_t* line) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(line, &count);
    std::vector<std::string> out;
    if (words == nullptr) return out;
    for (int i = 0; i < count; ++i) out.push_back(utf8_from_wide(words[i]));
    LocalFree(words);
    return out;
}

std::vector<ConsolePiece> console_pieces(std::string& carry, std::string_view text) {
    std::string all = carry + std::string(text);
    carry.clear();
    std::vector<ConsolePiece> pieces;
    auto add_text = [&](std::size_t from, std::size_t to) {
        if (from == to) return;
        pieces.push_back({true, wide_from_utf8(std::string_view(all).substr(from, to - from)), {}});
    };
    std::size_t start = 0, i = 0; // start of the current run of valid UTF-8
    while (i < all.size()) {
        int n = utf8_sequence(std::string_view(all).substr(i));
        if (n > 0) {
            i += static_cast<std::size_t>(n);
            continue;
        }
        add_text(start, i);
        if (n < 0) { // cut off: wait for the rest
            carry = all.substr(i);
            return pieces;
        }
        if (pieces.empty() || pieces.back().is_wide) pieces.push_back({});
        pieces.back().bytes += all[i];
        start = ++i;
    }
    add_text(start, i);
    return pieces;
}

} // namespace port::win32

#endif
