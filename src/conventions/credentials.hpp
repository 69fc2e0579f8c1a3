#pragma once
// The one rule for hiding credentials wherever a configured URL or proxy
// value is shown (a warning, a mirror line, an error): the whole user info
// becomes "***", since tokens often stand in the user name's place.
#include <optional>
#include <string>
#include <string_view>

// "[scheme://][userinfo@]rest". Use and display cut a value at the same
// places, so the text shown hides exactly what is read as the password.
struct UrlValueParts {
    std::string_view scheme;         // empty: none given
    std::string_view scheme_prefix;  // the scheme and "://" as written
    std::optional<std::string_view> userinfo;
    std::string_view rest;  // host, port and whatever follows them
};

UrlValueParts split_url_value(std::string_view value);

// A URI scheme name: a letter, then letters, digits, '+', '-', '.'.
bool is_scheme_name(std::string_view s);
// Schemes that proxy values are written with.
bool is_proxy_scheme(std::string_view scheme);

// The value as a line shows it. "c1c:///pw@h" may as well be the user c1c
// with the password "///pw", so the text before "://" is shown only when it
// is a proxy scheme; otherwise nothing before the last '@' is.
std::string shown_value(std::string_view value);
