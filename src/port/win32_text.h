// Pieces of the Win32 backend that decide what a Windows user sees: error
// texts, text on the console, a UTF-8 command line and the Windows ways of
// starting. Kept apart from win32.cpp so that
// each can be tested alone.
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
// without the line end FormatMessage puts after it. Codes of a library with
// messages of its own (winhttp.dll) are looked up in that module first;
// then a code neither knows gives "" rather than "Unknown error N".
std::string error_text(unsigned long code, const wchar_t* module = nullptr);

// Splits a wide command line into words as the C runtime does, in UTF-8.
std::vector<std::string> words_from_command_line(const wchar_t* line);

// True when a word after the program's name is "/?", the Windows way of
// asking for help. Never an object: no server is asked for it.
bool asks_for_help(const std::vector<std::string>& words);

// The character a Windows-1252 byte stands for; the five bytes that code page
// leaves undefined become U+FFFD rather than control characters.
wchar_t cp1252_char(unsigned char byte);

// Text bound for the console: valid UTF-8 becomes its characters, every byte
// that does not start a valid sequence its Windows-1252 character (most
// servers that do not send UTF-8 send ISO-8859-1). A sequence cut off at the
// end is kept in carry and completed by the next call; at_end shows what
// remains in carry as single bytes.
std::wstring console_text(std::string& carry, std::string_view text, bool at_end = false);

} // namespace port::win32

#endif
