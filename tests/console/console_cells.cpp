// Runs a program on this console, waits for it, then writes what the
// console's cells hold, row by row in UTF-8 without trailing blanks, to a
// file. What a terminal shows can lose characters that the console itself
// holds right (a pair of surrogates, say); the cells cannot.
//
//     console_cells.exe OUTFILE PROGRAM [ARGUMENT]...
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/win32_text.h"

namespace {

std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
    std::wstring out = L"\"";
    for (wchar_t c : word) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) {
        std::fputs("usage: console_cells OUTFILE PROGRAM [ARGUMENT]...\n", stderr);
        return 2;
    }
    std::wstring command;
    for (int i = 2; i < argc; ++i) command += (i > 2 ? L" " : L"") + quoted(argv[i]);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) {
        std::fputs("standard output is not a console\n", stderr);
        return 2;
    }
    FILE* file = _wfopen(argv[1], L"wb");
    if (file == nullptr) return 2;
    std::fprintf(file, "status %lu\n", status);
    std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(out, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &got);
        std::wstring text(row.data(), got);
        text.erase(text.find_last_not_of(L' ') + 1);
        std::fprintf(file, "%s\n", port::win32::utf8_from_wide(text).c_str());
    }
    std::fclose(file);
    LocalFree(argv);
    return 0;
}
