#include "conventions/login_challenge.hpp"

std::optional<LoginAnswer> answer_login(LoginTarget target, std::uint32_t offered, bool have_credentials) {
    // Credentials the user wrote down go only where they were meant: Basic.
    if (have_credentials && (offered & kAuthBasic)) return LoginAnswer{kAuthBasic, false};
    // A company proxy knows the logged-on user; a download server has no
    // business with that logon.
    if (target == LoginTarget::Proxy) {
        if (offered & kAuthNegotiate) return LoginAnswer{kAuthNegotiate, true};
        if (offered & kAuthNtlm) return LoginAnswer{kAuthNtlm, true};
    }
    return std::nullopt;
}
