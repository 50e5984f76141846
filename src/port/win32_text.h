// Pieces of the Win32 backend that decide what a Windows user sees: error
// texts, byte-exact standard streams, UTF-8 on the console and a UTF-8
// command line. Kept apart from win32.cpp so that each can be tested alone.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>
#include <vector>

namespace port::win32 {

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view text);
std::wstring wide_from_utf8(std::string_view text);

// The system's wording of an error code (WSAGetLastError, GetLastError),
// without the line end FormatMessage puts after it.
std::string error_text(unsigned long code);

// Puts a C runtime file descriptor in binary mode, so that a server's CR LF
// is not turned into CR CR LF, nor a lone LF into CR LF.
void set_binary_mode(int fd);

// Splits a wide command line into words as the C runtime does, in UTF-8.
std::vector<std::string> words_from_command_line(const wchar_t* line);

// One write to the console: either UTF-16 text or bytes shown as they are.
struct ConsolePiece {
    bool is_wide = false;
    std::wstring wide;
    std::string bytes;
};

// Splits bytes bound for the console into runs of valid UTF-8, converted to
// UTF-16, and other bytes, left alone. A sequence cut off at the end is kept
// in carry and completed by the next call; what remains in carry at the end
// of the output is shown as bytes.
std::vector<ConsolePiece> console_pieces(std::string& carry, std::string_view text);

} // namespace port::win32

#endif
