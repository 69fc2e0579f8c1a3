#pragma once
#include <string_view>

// The one application this launcher serves.
struct AppDescriptor {
    std::string_view identifier;
    std::string_view display_name;
    std::string_view module;
};

inline constexpr AppDescriptor kApp{"quorrel", "Quorrel", "quorrel_app"};
inline constexpr std::wstring_view kAppIdentifierW = L"quorrel";
inline constexpr std::wstring_view kAppModuleW = L"quorrel_app";
