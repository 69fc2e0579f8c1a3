#pragma once
// The files a release may ship beside its application so that a first start
// needs no network: the folder "bundle" beside the "apps" folder.
#include <optional>
#include <string>

struct Bundle {
    std::wstring dir;

    // The pinned uv release asset, used only when its digest is the pinned one.
    std::wstring uv_archive() const;
    // A mirror tree of CPython builds as uv reads one (<tag>\<archive>).
    std::wstring python_dir() const;
    // A flat folder of wheels for the offline dependency install.
    std::wstring wheels_dir() const;
};

// The bundle folder beside the apps folder that holds `app_dir`, in its plain
// form where it has one; nothing when there is no such folder.
std::optional<Bundle> find_bundle(const std::wstring& app_dir);
