#pragma once
// How the download client answers a 401 or 407: with which scheme and whose
// credentials. Never a prompt.
#include <cstdint>
#include <optional>

// The scheme bits WinHTTP reports for a challenge.
inline constexpr std::uint32_t kAuthBasic = 0x1;
inline constexpr std::uint32_t kAuthNtlm = 0x2;
inline constexpr std::uint32_t kAuthPassport = 0x4;
inline constexpr std::uint32_t kAuthDigest = 0x8;
inline constexpr std::uint32_t kAuthNegotiate = 0x10;

enum class LoginTarget { Server, Proxy };

struct LoginAnswer {
    std::uint32_t scheme = 0;
    // The logged-on user's own logon, no name or password handed over;
    // otherwise the name and password at hand.
    bool logged_on_user = false;
    bool operator==(const LoginAnswer&) const = default;
};

// `offered`: the schemes of the challenge; `have_credentials`: a name came
// with the URL (server) or the proxy variable (proxy). Nothing: the refusal
// stands.
std::optional<LoginAnswer> answer_login(LoginTarget target, std::uint32_t offered, bool have_credentials);
