/*
 * Sets or removes one process environment variable for a scope, saving its prior value, or its
 * absence, first and writing that back on destruction.
 */
#include "support/scoped_env.hpp"

#include <windows.h>

#include "platform/environment.hpp"

namespace {
void set_variable(const std::wstring& name, const std::optional<std::wstring>& value) {
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}
}  // namespace

ScopedEnv::ScopedEnv(std::wstring name, std::optional<std::wstring> value)
    : name_(std::move(name)), saved_(env_var_wide(name_.c_str())) {
    set_variable(name_, value);
}

ScopedEnv::~ScopedEnv() { set_variable(name_, saved_); }
