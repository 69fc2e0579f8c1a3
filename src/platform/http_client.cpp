#include "platform/http_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <charconv>
#include <vector>

#include "conventions/utf.hpp"
#include "platform/os_error.hpp"
#include "platform/winhttp_handle.hpp"

struct HttpClient::Session {
    InternetHandle handle;
    HttpSettings settings;
    std::wstring proxy_username;
    std::wstring proxy_password;
};

struct HttpResponse::Request {
    InternetHandle connection;  // closed after the request, as WinHTTP expects
    InternetHandle request;
    std::uint32_t status = 0;
    std::optional<std::uint64_t> content_length;
    ~Request() { request.reset(); }
};

namespace {

Status set_dword(HINTERNET h, DWORD option, DWORD value) {
    if (!WinHttpSetOption(h, option, &value, sizeof value)) return std::unexpected(last_os_error());
    return {};
}

Status set_text(HINTERNET h, DWORD option, const std::wstring& value) {
    if (!WinHttpSetOption(h, option, const_cast<wchar_t*>(value.c_str()), static_cast<DWORD>(value.size()))) {
        return std::unexpected(last_os_error());
    }
    return {};
}

Result<std::uint32_t> query_status(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return std::unexpected(last_os_error());
    }
    return status;
}

std::optional<std::uint64_t> query_content_length(HINTERNET request) {
    wchar_t text[32];
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    std::string digits = to_utf8(std::wstring_view(text, size / sizeof(wchar_t)));
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

Status send_and_receive(HINTERNET request) {
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
        return std::unexpected(last_os_error());
    }
    return {};
}

// After a 401 or 407 with credentials at hand: name Basic credentials for
// that target and send once more.
Result<bool> answer_challenge(HINTERNET request, DWORD target, const std::wstring& user, const std::wstring& pass) {
    if (user.empty()) return false;
    if (!WinHttpSetCredentials(request, target, WINHTTP_AUTH_SCHEME_BASIC, user.c_str(), pass.c_str(), nullptr)) {
        return std::unexpected(last_os_error());
    }
    if (auto sent = send_and_receive(request); !sent) return std::unexpected(sent.error());
    return true;
}

}  // namespace

HttpClient::HttpClient(std::unique_ptr<Session> s) : session_(std::move(s)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::open(const HttpSettings& settings) {
    auto s = std::make_unique<Session>();
    s->settings = settings;
    std::wstring proxy = to_wide(settings.proxy.server);
    std::wstring bypass = to_wide(settings.proxy.bypass);
    // Wine honours only a proxy named here, not per-request or automatic ones.
    // No user agent: WinHTTP then sends no User-Agent header.
    s->handle = InternetHandle(WinHttpOpen(
        nullptr, proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
        proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
        proxy.empty() || bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0));
    if (!s->handle) return std::unexpected(last_os_error());
    int t = static_cast<int>(settings.timeout_ms);
    // No resolve limit of its own; connect, send and each receive get the limit.
    if (!WinHttpSetTimeouts(s->handle.get(), 0, t, t, t)) return std::unexpected(last_os_error());
    s->proxy_username = to_wide(settings.proxy.username);
    s->proxy_password = to_wide(settings.proxy.password);
    return HttpClient(std::move(s));
}

Result<HttpResponse> HttpClient::get(std::string_view url_text) {
    std::wstring url = to_wide(url_text);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        parts.dwUserNameLength = parts.dwPasswordLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
        return std::unexpected(last_os_error());
    }
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    std::wstring user(parts.lpszUserName ? parts.lpszUserName : L"", parts.dwUserNameLength);
    std::wstring pass(parts.lpszPassword ? parts.lpszPassword : L"", parts.dwPasswordLength);

    auto r = std::make_unique<HttpResponse::Request>();
    r->connection = InternetHandle(WinHttpConnect(session_->handle.get(), host.c_str(), parts.nPort, 0));
    if (!r->connection) return std::unexpected(last_os_error());
    const wchar_t* accept[] = {L"*/*", nullptr};
    DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    r->request = InternetHandle(WinHttpOpenRequest(r->connection.get(), L"GET", path.c_str(), nullptr,
                                                   WINHTTP_NO_REFERER, accept, flags));
    if (!r->request) return std::unexpected(last_os_error());
    HINTERNET req = r->request.get();
    const auto& s = session_->settings;
    for (auto set : {set_dword(req, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, s.max_redirects),
                     set_dword(req, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, s.timeout_ms)}) {
        if (!set) return std::unexpected(set.error());
    }
    if (!session_->proxy_username.empty()) {
        for (auto set : {set_text(req, WINHTTP_OPTION_PROXY_USERNAME, session_->proxy_username),
                         set_text(req, WINHTTP_OPTION_PROXY_PASSWORD, session_->proxy_password)}) {
            if (!set) return std::unexpected(set.error());
        }
    }
    if (auto sent = send_and_receive(req); !sent) return std::unexpected(sent.error());
    auto status = query_status(req);
    if (!status) return std::unexpected(status.error());
    // One answer per challenge kind; a second refusal is the final status.
    if (*status == HTTP_STATUS_PROXY_AUTH_REQ) {
        auto again = answer_challenge(req, WINHTTP_AUTH_TARGET_PROXY, session_->proxy_username, session_->proxy_password);
        if (!again) return std::unexpected(again.error());
        if (*again) status = query_status(req);
        if (!status) return std::unexpected(status.error());
    }
    if (*status == HTTP_STATUS_DENIED) {
        auto again = answer_challenge(req, WINHTTP_AUTH_TARGET_SERVER, user, pass);
        if (!again) return std::unexpected(again.error());
        if (*again) status = query_status(req);
        if (!status) return std::unexpected(status.error());
    }
    r->status = *status;
    r->content_length = query_content_length(req);
    return HttpResponse(std::move(r));
}

HttpResponse::HttpResponse(std::unique_ptr<Request> r) : request_(std::move(r)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

std::uint32_t HttpResponse::status() const { return request_->status; }
std::optional<std::uint64_t> HttpResponse::content_length() const { return request_->content_length; }

Result<std::size_t> HttpResponse::read(std::span<std::byte> buffer) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!WinHttpReadData(request_->request.get(), buffer.data(), want, &got)) {
        return std::unexpected(last_os_error());
    }
    return got;
}
