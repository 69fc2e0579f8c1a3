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

// User info as written in a URL ("%40" for '@') turned into the bytes sent;
// a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// A URL's parts as the download client cuts it: the authority runs from
// "://" to the first '/', '?' or '#', and its user info to the last '@' in it.
struct UrlAuthority {
    std::string_view before;  // scheme and "://"
    std::optional<std::string_view> userinfo;
    std::string_view host_port;
    std::string_view after;  // path, query, fragment
};
UrlAuthority cut_authority(std::string_view url);
// The URL without its user info.
std::string without_user_info(std::string_view url);
// "scheme://host:port", scheme and host lower-cased, the port given or the
// scheme's (80 for http, 443 for https).
std::string url_origin(std::string_view url);
// An '@' after a raw '?' or '#' before the first '/' past "://": one reader
// ends the host at the '?' (no user info), another at the '/' (user info),
// so what counts as the password depends on who reads. Such a URL is refused.
bool user_info_is_ambiguous(std::string_view url);
