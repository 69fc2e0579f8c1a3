#include "bootstrap/bootstrap.hpp"

#include "bootstrap/announced_steps.hpp"
#include "bootstrap/app_descriptor.hpp"
#include "bootstrap/dependencies.hpp"
#include "bootstrap/entry.hpp"
#include "bootstrap/gui_launch.hpp"
#include "bootstrap/provisioning.hpp"
#include "bootstrap/python_env.hpp"
#include "bootstrap/run_effects.hpp"
#include "bootstrap/update_part.hpp"
#include "bootstrap/uv_download.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "network/edition_resolution.hpp"
#include "platform/files.hpp"
#include "storage/directories.hpp"

std::optional<std::string> read_app_version(const std::wstring& app_dir) {
    auto bytes = read_file(join_path(app_dir, L"VERSION"));
    if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
    std::string text = trim_unicode_white_space(*bytes);
    if (text.empty()) return std::nullopt;
    return text;
}

Result<std::int32_t> run_bootstrap(ReportPlace& report, const LauncherParts& parts) {
    BootstrapState s;

    // 1. Executable directory; its error carries no context.
    auto exe_dir = executable_dir();
    if (!exe_dir) return std::unexpected(std::move(exe_dir.error()));
    s.executable_dir = std::move(*exe_dir);

    // 2. Application directory (never fails).
    s.app_dir = find_app_dir(s.executable_dir, kAppIdentifierW);

    // 3. Data directory.
    auto data_dir = pick_data_dir(s.executable_dir, kAppIdentifierW);
    if (!data_dir) return std::unexpected(std::move(data_dir.error()));
    s.data_dir = std::move(data_dir->path);
    if (data_dir->fallback) report.data_folder = display_path(s.data_dir);

    // 4. Shared base directory.
    s.shared_base_dir = pick_shared_dir(s.data_dir, L"kestrova-shared", L"shared", kSharedBaseHint);
    // Every later path comes from here, no file access.
    s.layout = make_run_layout(s.data_dir, s.shared_base_dir);
    // A staged update newer than the shipped application stands in for it.
    if (parts.updates) parts.updates->choose(s.app_dir, s.layout);

    // 5. Network edition; both sets are fixed once decided. With a bundle the
    // decision waits for the first step that needs the network; behind a
    // company's set, the edition waits until that set fails.
    s.bundle = find_bundle(s.app_dir);
    EditionOnFirstUse edition([&] { return resolve_edition(s.executable_dir, s.data_dir); },
                              [&] {
                                  return resolve_edition(s.executable_dir, s.data_dir, system_edition_ops(),
                                                         EditionSteps::BuiltIn)
                                      .edition;
                              });
    if (!s.bundle) edition.primary();
    // The proxies, the certificate answers and the child starts of this run.
    RunEffects effects;
    if (parts.desktop) effects.desktop = parts.desktop();

    // What this start must provision is decided without a lock, which a
    // start finding everything in place never takes; the digest of the
    // sources is computed once, here.
    const Result<SourceStamp> stamp = compute_source_stamp(s.app_dir);
    ProvisionLocks locks(s.layout);
    if (!all_in_place(s.layout, stamp)) {
        if (auto held = locks.hold_install(); !held) return std::unexpected(std::move(held.error()));
        // uv and Python are the shared folder's: other installs fetch them too.
        if (!shared_steps_in_place(s.layout)) {
            if (auto held = locks.hold_shared(); !held) return std::unexpected(std::move(held.error()));
        }
    }

    // 6. uv; each step from here checks again under the lock.
    if (locks.holds_shared()) {
        if (auto uv = ensure_uv(s.layout, s.bundle, edition, effects); !uv) {
            return std::unexpected(std::move(uv.error()));
        }
    }

    // 7. Venv paths: in the layout.

    // 8. uv cache directory, chosen only after the download, which does not use it.
    s.uv_cache_dir = pick_shared_dir(s.data_dir, L"UV_CACHE", L"cache", kSharedCacheHint);

    if (locks.holds_install()) {
        // 9. Managed Python; from here on every uv run takes the same setup.
        const UvSetup uv{s.layout.uv_exe, s.layout.managed_python_dir, s.uv_cache_dir, edition, effects, s.bundle};
        if (locks.holds_shared()) {
            if (auto python = ensure_managed_python(uv); !python) return std::unexpected(std::move(python.error()));
            // The venv and the dependencies are this install's alone.
            locks.release_shared();
        }

        // 10. Virtual environment.
        if (auto venv = ensure_venv(uv, s.layout); !venv) return std::unexpected(std::move(venv.error()));

        // 11. Dependencies, whether or not the venv was just created.
        Status deps = ensure_dependencies(uv, s.app_dir, s.layout, stamp);
        // A staged version that will not install gives way in this same start.
        while (!deps && parts.updates && parts.updates->fall_back(deps.error(), s.app_dir)) {
            deps = ensure_dependencies(uv, s.app_dir, s.layout);
        }
        if (!deps) return std::unexpected(std::move(deps.error()));
        // The application may run for hours; another start need not wait for it.
        locks.release();
    }

    // 12. Version text (never fails, prints nothing).
    s.version = read_app_version(s.app_dir);

    if (parts.updates) parts.updates->before_launch(s.executable_dir);

    // 13. Launch; its result is the result of the whole sequence.
    return launch_gui(s.layout, s.version, effects, parts);
}
