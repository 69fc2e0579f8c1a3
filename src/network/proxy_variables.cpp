/*
 * Decides whether a proxy variable's value counts as set.
 */
#include "network/proxy_variables.hpp"

#include "conventions/utf.hpp"

bool proxy_value_set(std::string_view value) { return !trim_unicode_white_space(value).empty(); }
