#pragma once
// The identity of the one application this launcher serves.
#include <string_view>

// The one application this launcher serves.
struct AppDescriptor {
    std::string_view identifier;
    std::string_view display_name;
    std::string_view module;
};

// Chosen at build time: each launcher variant compiles its own definitions
// from app_identity.cpp.in, so one core serves every application.
extern const AppDescriptor kApp;
// The identifier and module as UTF-16, for paths and arguments (both ASCII).
extern const std::wstring_view kAppIdentifierW;
extern const std::wstring_view kAppModuleW;
