#pragma once
// Where a redirect's Location leads: a URI reference resolved against the URL
// that was asked for, as RFC 3986 (section 5.2) resolves it. Repository
// managers answer with relative references that carry query tokens.
#include <string>
#include <string_view>

// `reference` resolved against the absolute `base`: query, fragment and dot
// segments as the RFC treats them.
std::string resolve_reference(std::string_view base, std::string_view reference);
// A path without its "." and ".." segments (RFC 3986, 5.2.4).
std::string remove_dot_segments(std::string_view path);
