/*
 * Tests read_internet_settings_proxy against a per-process scratch key under HKCU. The test writes
 * only the values a case supplies and compares the enabled flag, the server text and the bypass
 * text, which come back as UTF-8. Absent values must read as false or empty.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/internet_settings.hpp"
#include "platform/process.hpp"

namespace {

// A scratch key of this process under HKCU, removed with everything in it.
class ScratchKey {
public:
    // Putting the process id in the key name keeps concurrent test processes apart. Deleting first
    // clears anything left by an aborted run.
    ScratchKey() : path_(L"Software\\KestrovaTest\\proxy-" + std::to_wstring(current_process_id())) {
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    ~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
    const wchar_t* path() const { return path_.c_str(); }
    void set(const wchar_t* name, DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, path(), name, REG_DWORD, &value, sizeof value);
    }
    void set(const wchar_t* name, const std::wstring& value) {
        // The size is in bytes and includes the terminating null.
        RegSetKeyValueW(HKEY_CURRENT_USER, path(), name, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

private:
    std::wstring path_;
};

}  // namespace

TEST(InternetSettingsProxy, ReadsTheThreeValues) {
    struct Case {
        const char* name;
        std::optional<DWORD> enable;
        std::optional<std::wstring> server, override_list;
        InternetSettingsProxy expected;
    };
    // Covers a 600-character server text, which must come back whole.
    const std::vector<Case> cases = {
        {"no key at all", std::nullopt, std::nullopt, std::nullopt, {false, "", ""}},
        {"enabled with server and bypass", 1, L"127.0.0.1:3128", L"<local>;*.intra", {true, "127.0.0.1:3128", "<local>;*.intra"}},
        {"disabled, server kept", 0, L"http=a:1;https=b:2", std::nullopt, {false, "http=a:1;https=b:2", ""}},
        {"enable without server", 1, std::nullopt, std::nullopt, {true, "", ""}},
        {"non-ASCII override", 1, L"p:1", L"*.例子.测试", {true, "p:1", "*.例子.测试"}},
        {"long server text", 1, std::wstring(600, L'x') + L":1", std::nullopt, {true, std::string(600, 'x') + ":1", ""}},
    };
    for (const auto& c : cases) {
        // A new key for each case, removed again at the end of the iteration, so no value leaks
        // into the next case.
        ScratchKey key;
        if (c.enable) key.set(L"ProxyEnable", *c.enable);
        if (c.server) key.set(L"ProxyServer", *c.server);
        if (c.override_list) key.set(L"ProxyOverride", *c.override_list);
        auto got = read_internet_settings_proxy(key.path());
        EXPECT_EQ(got.enabled, c.expected.enabled) << c.name;
        EXPECT_EQ(got.server, c.expected.server) << c.name;
        EXPECT_EQ(got.override_list, c.expected.override_list) << c.name;
    }
}
