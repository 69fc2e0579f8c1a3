#pragma once
// The proxy variables by name, and when one counts as set: the edition step
// and the download read them alike.
#include <string_view>

// In the order the edition step looks at them; Windows finds the lower-case
// names' variables under the upper-case ones too.
inline constexpr const wchar_t* kEditionProxyVariables[] = {L"HTTP_PROXY", L"HTTPS_PROXY", L"ALL_PROXY",
                                                            L"http_proxy", L"https_proxy", L"all_proxy"};
// Every variable the download reads, bypass list included.
inline constexpr const char* kProxyVariableNames[] = {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
                                                      "HTTP_PROXY",  "http_proxy",  "NO_PROXY",  "no_proxy"};

// Anything but Unicode white space.
bool proxy_value_set(std::string_view value);
