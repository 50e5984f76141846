// The HTTP backend on WinHTTP: the system's certificate store, every
// certificate check left on.
#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <vector>

#include "http_backend.h"
#include "port.h"
#include "win32_text.h"

namespace port {

namespace {

struct HandleCloser {
    void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::string winhttp_error(DWORD code) {
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
        return "timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "host name not resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return "cannot connect";
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return "connection reset";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return "TLS certificate not trusted (WinHTTP error " + std::to_string(code) + ")";
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        return "invalid address";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        return "invalid answer from the server";
    default:
        return "WinHTTP error " + std::to_string(code);
    }
}

std::optional<HttpResponse> failed(std::string& error) {
    error = winhttp_error(GetLastError());
    return std::nullopt;
}

// One header as text, or "" when the answer has none.
std::wstring query_header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    value.resize(size / sizeof(wchar_t));
    return value;
}

std::string header(HINTERNET request, DWORD which) {
    return win32::utf8_from_wide(query_header(request, which));
}

DWORD limit(std::chrono::milliseconds ms) { return static_cast<DWORD>(ms.count()); }

} // namespace

std::optional<HttpResponse> backend::http_get_once(const std::string& url, const HttpSettings& settings,
                                                   std::string& error) {
    std::wstring wide_url = win32::wide_from_utf8(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return failed(error);
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    Handle session(WinHttpOpen(L"whois", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failed(error);
    WinHttpSetTimeouts(session.get(), static_cast<int>(limit(settings.connect_timeout)),
                       static_cast<int>(limit(settings.connect_timeout)),
                       static_cast<int>(limit(settings.idle_timeout)),
                       static_cast<int>(limit(settings.idle_timeout)));
    Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return failed(error);
    Handle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return failed(error);
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS; // http_fetch follows them itself
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof(no_redirects));

    std::wstring headers;
    if (!settings.accept.empty()) headers = L"Accept: " + win32::wide_from_utf8(settings.accept);
    if (!WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return failed(error);

    HttpResponse r;
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return failed(error);
    r.status = static_cast<int>(status);
    r.reason = header(request.get(), WINHTTP_QUERY_STATUS_TEXT);
    if (r.reason.empty()) r.reason = http_reason(r.status);
    r.location = header(request.get(), WINHTTP_QUERY_LOCATION);
    r.cache_control = header(request.get(), WINHTTP_QUERY_CACHE_CONTROL);
    r.expires = header(request.get(), WINHTTP_QUERY_EXPIRES);
    r.date = header(request.get(), WINHTTP_QUERY_DATE);
    r.retry_after = header(request.get(), WINHTTP_QUERY_RETRY_AFTER);

    std::vector<char> buf(16384);
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), buf.data(), static_cast<DWORD>(buf.size()), &got))
            return failed(error);
        if (got == 0) break;
        if (r.body.size() + got > http_max_body) {
            error = "answer larger than " + std::to_string(http_max_body >> 20) + " MiB";
            return std::nullopt;
        }
        r.body.append(buf.data(), got);
    }
    // A connection closed early can look like the end of the body.
    std::string length = header(request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos &&
        length.size() < 19) {
        std::size_t expected = std::stoull(length);
        if (r.body.size() < expected) {
            error = "transfer closed with " + std::to_string(expected - r.body.size()) +
                    " bytes remaining to read";
            return std::nullopt;
        }
    }
    return r;
}

std::optional<std::string> user_cache_dir() {
    std::optional<std::string> local = get_env("LOCALAPPDATA");
    if (local && !local->empty()) return local;
    return std::nullopt;
}

} // namespace port
