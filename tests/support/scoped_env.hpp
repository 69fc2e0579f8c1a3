#pragma once
// In-process environment changes for one test case, undone at scope end.
#include <optional>
#include <string>

class ScopedEnv {
public:
    // Sets the variable, or removes it when `value` is nothing.
    ScopedEnv(std::wstring name, std::optional<std::wstring> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> saved_;
};
