/*
 * Reads the current user's proxy settings and asks WinHTTP which proxy applies to a URL. The
 * lookup runs either through a named proxy script or through auto-detection over DHCP and DNS.
 * GlobalText owns each string WinHTTP allocates, frees it with GlobalFree and converts it to UTF-8
 * on demand.
 */
#include "platform/auto_proxy.hpp"

#include <windows.h>
#include <winhttp.h>

#include "conventions/utf.hpp"
#include "platform/os_error.hpp"
#include "platform/winhttp_handle.hpp"

namespace {

// Strings WinHTTP hands over for the caller to free with GlobalFree.
class GlobalText {
public:
    explicit GlobalText(wchar_t* text = nullptr) : text_(text) {}
    GlobalText(const GlobalText&) = delete;
    GlobalText& operator=(const GlobalText&) = delete;
    ~GlobalText() {
        if (text_) GlobalFree(text_);
    }
    std::string utf8() const { return text_ ? to_utf8(std::wstring_view(text_)) : std::string(); }

private:
    wchar_t* text_;
};

}  // namespace

AutoProxySettings read_auto_proxy_settings() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return {};
    GlobalText script(config.lpszAutoConfigUrl);
    // The static proxy and bypass strings are not used here, but they are still wrapped so that
    // they get freed.
    GlobalText proxy(config.lpszProxy);
    GlobalText bypass(config.lpszProxyBypass);
    return {script.utf8(), config.fAutoDetect != FALSE};
}

Result<AutoProxyAnswer> find_proxy_for_url(const std::string& url, const std::string& script_url,
                                           std::chrono::milliseconds timeout) {
    // The lookup session itself uses no proxy, so the script is fetched directly.
    InternetHandle session(
        WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return std::unexpected(last_os_error());
    // The same millisecond bound applies to resolve, connect, send and receive.
    int t = static_cast<int>(timeout.count());
    if (!WinHttpSetTimeouts(session.get(), t, t, t, t)) return std::unexpected(last_os_error());

    const std::wstring wide_script = to_wide(script_url);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (script_url.empty()) {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = wide_script.c_str();
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session.get(), to_wide(url).c_str(), &options, &info)) {
        return std::unexpected(last_os_error());
    }
    GlobalText proxy(info.lpszProxy);
    GlobalText bypass(info.lpszProxyBypass);
    AutoProxyAnswer answer;
    // Only a named-proxy answer fills proxy; any other access type leaves it empty, meaning
    // direct.
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) answer.proxy = proxy.utf8();
    answer.bypass = bypass.utf8();
    return answer;
}
