/*
 * Converts text between UTF-8 and the UTF-16 of the Win32 API, turns error codes into UTF-8 text,
 * and splits a wide command line into UTF-8 words. console_text turns bytes bound for the console
 * into UTF-16, and the only state it keeps between calls is the caller's carry string.
 * keep_window_open waits for a key only when this process is the console's sole user and both
 * standard input and standard error are that console.
 */
#ifdef _WIN32

#include "win32_text.h"

#include "charsets.h"
#include "process.h"
#include "streams.h"

#include <windows.h>

#include <shellapi.h> // needs windows.h first

namespace port::win32 {

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    // The first call is given no buffer and returns the byte count needed; the second fills a
    // string of exactly that size, with no terminator added.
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

std::string error_text(unsigned long code, const wchar_t* module) {
    wchar_t buf[512];
    // When the named module is loaded, FormatMessageW looks in its message table first and then in
    // the system's. When it is not loaded, only the system's table is used.
    HMODULE from = module != nullptr ? GetModuleHandleW(module) : nullptr;
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                  (from != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    DWORD n = FormatMessageW(flags, from, code, 0, buf, sizeof buf / sizeof buf[0], nullptr);
    while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ')) --n;
    // A code with no text gives an empty string when a module was named, and "Unknown error N"
    // otherwise.
    if (n == 0) return module != nullptr ? std::string() : "Unknown error " + std::to_string(code);
    return utf8_from_wide(std::wstring_view(buf, n));
}

std::vector<std::string> words_from_command_line(const wchar_t* line) {
    int count = 0;
    // CommandLineToArgvW returns one block that LocalFree releases. On failure it returns null,
    // and the result is then empty.
    wchar_t** words = CommandLineToArgvW(line, &count);
    std::vector<std::string> out;
    if (words == nullptr) return out;
    for (int i = 0; i < count; ++i) out.push_back(utf8_from_wide(words[i]));
    LocalFree(words);
    return out;
}

bool asks_for_help(const std::vector<std::string>& words) {
    // The loop starts at 1 so that the program's own name never counts. Only the exact word "/?"
    // matches.
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] == "/?") return true;
    return false;
}

wchar_t cp1252_char(unsigned char byte) { return static_cast<wchar_t>(cp1252_code_point(byte)); }

std::wstring console_text(std::string& carry, std::string_view text, bool at_end) {
    std::string all = carry + std::string(text);
    std::string_view rest(all);
    carry.clear();
    std::wstring out;
    std::size_t start = 0, i = 0; // start of the current run of valid UTF-8
    auto add_run = [&] { out += wide_from_utf8(rest.substr(start, i - start)); };
    // Take an empty carry and the text "a" then byte C3, with at_end false. "a" is one valid byte.
    // If utf8_sequence reports C3 as cut off, "a" is flushed and C3 waits in carry, and the next
    // call's A9 completes C3 A9. A lone E9 followed by a blank gives n of 0 instead and becomes a
    // single Windows-1252 character.
    while (i < all.size()) {
        int n = utf8_sequence(rest.substr(i));
        if (n > 0) {
            i += static_cast<std::size_t>(n);
            continue;
        }
        add_run();
        if (n < 0 && !at_end) { // cut off: wait for the rest
            carry = all.substr(i);
            return out;
        }
        out += cp1252_char(static_cast<unsigned char>(all[i]));
        start = ++i;
    }
    add_run();
    return out;
}

} // namespace port::win32

namespace port {

void keep_window_open() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    DWORD processes[2];
    // Alone: no shell shares the console, so it closes when the program ends.
    // Standard input must be that console too, or no key can be read.
    if (!GetConsoleMode(in, &mode) || !GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) ||
        GetConsoleProcessList(processes, 2) != 1)
        return;
    FlushConsoleInputBuffer(in); // only a key pressed after the prompt counts
    err_write("Press any key to close this window.\n");
    INPUT_RECORD record;
    DWORD got = 0;
    // Key releases and non-key events are read and skipped. A failed read also ends the wait.
    while (ReadConsoleInputW(in, &record, 1, &got) && got == 1)
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
}

} // namespace port

#endif
