// The HTTP backend on WinHTTP: the system's certificate store, every
// certificate check left on, the user's proxy settings honoured.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "http_backend.h"
#include "sockets.h"
#include "win32_text.h"

namespace port {

namespace {

struct HandleCloser {
    void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Words for the common codes where winhttp.dll has none (Wine's carries no
// message table).
struct CodeText {
    DWORD code;
    const char* text;
};
constexpr CodeText fallback_texts[] = {
    {ERROR_WINHTTP_TIMEOUT, "The operation timed out"},
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, "The server name or address could not be resolved"},
    {ERROR_WINHTTP_CANNOT_CONNECT, "A connection with the server could not be established"},
    {ERROR_WINHTTP_CONNECTION_ERROR, "The connection with the server was reset"},
    {ERROR_WINHTTP_SECURE_FAILURE, "A security error occurred"},
    {ERROR_WINHTTP_SECURE_INVALID_CA, "The certificate was issued by an untrusted authority"},
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, "The certificate's name does not match the server"},
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, "The certificate has expired or is not yet valid"},
    {ERROR_WINHTTP_INVALID_URL, "The URL is invalid"},
    {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "The server returned an invalid or unrecognized response"},
};

// WinHTTP's own wording of its error codes (they live in winhttp.dll, not
// in the system's message table), with the code for a search.
std::string winhttp_error(DWORD code) {
    std::string text = win32::error_text(code, L"winhttp.dll");
    for (const CodeText& f : fallback_texts)
        if (text.empty() && f.code == code) text = f.text;
    if (text.empty()) text = "Unknown error";
    return text + " (WinHTTP error " + std::to_string(code) + ")";
}

// Why the body could not be read. A wait for bytes lasts one window of the
// speed rule at most, so one that timed out saw a whole window go by
// without a byte: the rule's verdict, in its words. (Wine reports the
// socket's WSAETIMEDOUT, 10060, where Windows says ERROR_WINHTTP_TIMEOUT.)
std::string body_error(DWORD code, const HttpSettings& settings) {
    constexpr DWORD socket_timed_out = 10060;
    bool timed_out = code == ERROR_WINHTTP_TIMEOUT || code == socket_timed_out;
    if (timed_out && settings.low_speed.min_bytes != 0) return too_slow_text(settings.low_speed);
    return winhttp_error(code);
}

std::optional<HttpResponse> failed(std::string& error) {
    error = winhttp_error(GetLastError());
    return std::nullopt;
}

// One header as text, or "" when the answer has none.
std::string header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    value.resize(size / sizeof(wchar_t));
    return win32::utf8_from_wide(value);
}

int limit(std::chrono::milliseconds ms) { return static_cast<int>(ms.count()); }

// A session with the user's proxy settings: WinHTTP's automatic proxy
// (the system's settings, the PAC script, WPAD) on Windows 8.1 and later,
// where older versions refuse it, else the proxy set with netsh.
Handle open_session() {
    Handle session(WinHttpOpen(L"whois", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        session.reset(WinHttpOpen(L"whois", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
    return session;
}

// The parts of a URL that WinHttpConnect and WinHttpOpenRequest take.
struct Target {
    std::wstring host;
    std::wstring path; // with the query, without a fragment
    INTERNET_PORT port = 0;
    bool secure = false;
};

bool crack(const std::string& url, Target& t) {
    std::wstring wide_url = win32::wide_from_utf8(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return false;
    t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    t.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    t.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    t.path = t.path.substr(0, t.path.find(L'#'));
    if (t.path.empty()) t.path = L"/";
    t.port = parts.nPort;
    t.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

// Sends the GET and waits for the status line and headers. On failure the
// handles stay open, so that GetLastError() still tells why.
bool send_request(HINTERNET session, const Target& t, const HttpSettings& settings, Handle& connection,
                  Handle& request) {
    connection.reset(WinHttpConnect(session, t.host.c_str(), t.port, 0));
    if (!connection) return false;
    request.reset(WinHttpOpenRequest(connection.get(), L"GET", t.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, t.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return false;
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS; // http_fetch follows them itself
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof(no_redirects));
    std::wstring headers;
    if (!settings.accept.empty()) headers = L"Accept: " + win32::wide_from_utf8(settings.accept);
    if (!WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return false;
    return true;
}

bool read_head(HINTERNET request, HttpResponse& r) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return false;
    r.status = static_cast<int>(status);
    r.reason = header(request, WINHTTP_QUERY_STATUS_TEXT);
    if (r.reason.empty()) r.reason = http_reason(r.status);
    r.location = header(request, WINHTTP_QUERY_LOCATION);
    r.cache_control = header(request, WINHTTP_QUERY_CACHE_CONTROL);
    r.expires = header(request, WINHTTP_QUERY_EXPIRES);
    r.date = header(request, WINHTTP_QUERY_DATE);
    r.retry_after = header(request, WINHTTP_QUERY_RETRY_AFTER);
    return true;
}

// Reads the body within the request's limits: its size, the speed rule
// (WinHTTP has none of its own) and the time left for the whole request.
bool read_body(HINTERNET request, const HttpSettings& settings, std::string& body, std::string& error) {
    auto deadline = std::chrono::steady_clock::now() + settings.total_timeout;
    SpeedWatch speed(settings.low_speed);
    std::vector<char> buf(16384);
    for (;;) {
        // Asking what has arrived first makes each read return at once,
        // where a read alone waits for its buffer to fill: the speed rule
        // then sees the bytes as they come.
        DWORD ready = 0;
        DWORD got = 0;
        if (!WinHttpQueryDataAvailable(request, &ready) ||
            (ready != 0 &&
             !WinHttpReadData(request, buf.data(), std::min(ready, static_cast<DWORD>(buf.size())), &got))) {
            error = body_error(GetLastError(), settings);
            return false;
        }
        if (got == 0) return true;
        if (body.size() + got > http_max_body) {
            error = "answer larger than " + std::to_string(http_max_body >> 20) + " MiB";
            return false;
        }
        body.append(buf.data(), got);
        if (!speed.note(got)) {
            error = too_slow_text(settings.low_speed);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error = backend::timed_out_text(settings.total_timeout);
            return false;
        }
    }
}

// A connection closed early can look like the end of the body.
bool body_complete(HINTERNET request, const std::string& body, std::string& error) {
    std::string length = header(request, WINHTTP_QUERY_CONTENT_LENGTH);
    if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos || length.size() >= 19)
        return true;
    std::size_t expected = std::stoull(length);
    if (body.size() >= expected) return true;
    error = "transfer closed with " + std::to_string(expected - body.size()) + " bytes remaining to read";
    return false;
}

} // namespace

std::optional<HttpResponse> backend::http_get_once(const std::string& url, const HttpSettings& settings,
                                                   std::string& error) {
    Target target;
    if (!crack(url, target)) return failed(error);
    Handle session = open_session();
    if (!session) return failed(error);
    // Waits for a byte are cut short by the speed rule's window, as on
    // port 43; the whole request by what is left of its limit.
    std::chrono::milliseconds wait = SpeedWatch(settings.low_speed).wait_limit(settings.idle_timeout);
    wait = std::min(wait, settings.total_timeout);
    WinHttpSetTimeouts(session.get(), limit(std::min(settings.connect_timeout, settings.total_timeout)),
                       limit(std::min(settings.connect_timeout, settings.total_timeout)), limit(wait),
                       limit(wait));
    Handle connection;
    Handle request;
    HttpResponse r;
    if (!send_request(session.get(), target, settings, connection, request) || !read_head(request.get(), r))
        return failed(error);
    if (!read_body(request.get(), settings, r.body, error) || !body_complete(request.get(), r.body, error))
        return std::nullopt;
    return r;
}

} // namespace port
