#pragma once
// The steps that decide below the spine and owe the console a line: the
// shared folders (their fallback hint) and the edition (warnings, the
// preference line, the probe hint). Lower floors return the facts; these
// print them.
#include <string>
#include <string_view>

#include "network/edition_resolution.hpp"
#include "storage/data_folder.hpp"

inline constexpr std::string_view kDataFallbackHint = "提示：exe 所在目录不可写入，数据目录改用 {path}";
inline constexpr std::string_view kSharedBaseHint = "提示：共享基目录不可用，退回私有目录 {path}";
inline constexpr std::string_view kSharedCacheHint = "提示：共享缓存目录不可用，退回私有缓存 {path}";

inline constexpr std::string_view kProbeHint =
    "提示: 网络探测失败（阿里云 / PyPI 均不可达），默认尝试国内网络。\n"
    "若仍无法安装，请设置环境变量 KESTROVA_NET=cn 或 KESTROVA_NET=en 强制指定。";

// choose_data_dir, then the hint with "{path}" filled when this start made
// the fallback folder.
Result<DataDirChoice> pick_data_dir(const std::wstring& executable_dir, std::wstring_view identifier,
                                    const DataDirOps& ops = system_data_dir_ops());

// pick_shared_dir_quietly, then the hint with "{path}" filled when it fell back.
std::wstring pick_shared_dir(const std::wstring& data_dir, std::wstring_view leaf, std::wstring_view fallback,
                             std::string_view hint_template);

// resolve_edition_quietly, then its warnings, the preference line and, when
// the probe reached nothing, the probe hint.
EditionDecision resolve_edition(const std::wstring& executable_dir, const std::wstring& data_dir,
                                const EditionOps& ops = system_edition_ops(),
                                EditionSteps steps = EditionSteps::All);
