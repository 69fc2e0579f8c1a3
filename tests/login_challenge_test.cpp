/*
 * Tabulates answer_login. Each case gives a proxy or server target, a bitmask of offered schemes
 * and whether credentials are at hand, and expects a LoginAnswer, or none when nothing answers the
 * challenge.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "conventions/login_challenge.hpp"

// Whose credentials answer a 401 or 407, by the schemes offered.
TEST(LoginChallenge, AnswerTable) {
    struct Case {
        const char* name;
        LoginTarget target;
        // The offered schemes, OR-ed from the kAuth flags; 0 offers none.
        std::uint32_t offered;
        bool have_credentials;
        std::optional<LoginAnswer> answer;
    };
    // Negotiate and NTLM answers carry true in their second field, and Basic carries false. In the
    // table a proxy takes Negotiate over NTLM, and turns to Basic only when Basic is offered and
    // credentials are at hand. A server answers with Basic alone, and only with credentials.
    // Digest is never answered.
    const LoginAnswer negotiate{kAuthNegotiate, true};
    const LoginAnswer ntlm{kAuthNtlm, true};
    const LoginAnswer basic{kAuthBasic, false};
    const auto proxy = LoginTarget::Proxy;
    const auto server = LoginTarget::Server;
    const std::vector<Case> cases = {
        {"proxy: Negotiate and NTLM", proxy, kAuthNegotiate | kAuthNtlm, false, negotiate},
        {"proxy: NTLM", proxy, kAuthNtlm, false, ntlm},
        {"proxy: Negotiate, NTLM and Basic, no variable credentials", proxy,
         kAuthNegotiate | kAuthNtlm | kAuthBasic, false, negotiate},
        {"proxy: Negotiate, NTLM and Basic, variable credentials", proxy, kAuthNegotiate | kAuthNtlm | kAuthBasic,
         true, basic},
        {"proxy: NTLM, variable credentials (meant for Basic)", proxy, kAuthNtlm, true, ntlm},
        {"proxy: Basic with variable credentials", proxy, kAuthBasic, true, basic},
        {"proxy: Basic without: no prompt, the refusal stands", proxy, kAuthBasic, false, std::nullopt},
        {"proxy: Digest", proxy, kAuthDigest, true, std::nullopt},
        {"proxy: nothing offered", proxy, 0, true, std::nullopt},
        {"server: Negotiate and NTLM never get the logon", server, kAuthNegotiate | kAuthNtlm, false, std::nullopt},
        {"server: NTLM with URL credentials", server, kAuthNtlm, true, std::nullopt},
        {"server: Basic with URL credentials", server, kAuthBasic | kAuthNtlm, true, basic},
        {"server: Basic without", server, kAuthBasic, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer_login(c.target, c.offered, c.have_credentials), c.answer) << c.name;
    }
}
