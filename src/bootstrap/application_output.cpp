#include "bootstrap/application_output.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "bootstrap/app_descriptor.hpp"
#include "conventions/copy_stream.hpp"
#include "conventions/failure_notice.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "platform/message_box.hpp"
#include "platform/standard_streams.hpp"
#include "storage/file_replace.hpp"

namespace {

// A file still held by a running instance refuses deletion (it is shared for
// reading only) and stays.
void remove_earlier_outputs(const std::wstring& data_dir, const std::wstring& own_file) {
    auto entries = list_directory(data_dir);
    if (!entries) return;
    for (const auto& entry : *entries) {
        if (entry.is_directory() || !is_application_output_name(entry.name)) continue;
        if (const std::wstring path = join_path(data_dir, entry.name); path != own_file) remove_file_quietly(path);
    }
}

// The tail as the notice shows it; empty when the file cannot be read.
std::string read_output_tail(const std::wstring& path) {
    auto file = File::open_read(path);
    if (!file) return {};
    auto size = file->size();
    if (!size) return {};
    const std::uint64_t start = *size > kNoticeTailBytes ? *size - kNoticeTailBytes : 0;
    if (!file->seek(start)) return {};
    const auto wanted = static_cast<std::size_t>(*size - start);
    std::string bytes;
    std::array<std::byte, kNoticeTailBytes> buffer;
    if (wanted > 0) {
        // A failed read keeps what came before it.
        (void)copy_stream(*file, buffer, [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
            bytes.append(reinterpret_cast<const char*>(piece.data()), std::min(piece.size(), wanted - bytes.size()));
            return bytes.size() < wanted ? CopyFlow::more : CopyFlow::enough;
        });
    }
    return output_tail(bytes, start == 0);
}

}  // namespace

DesktopOps notice_desktop_ops() {
    DesktopOps desktop = system_desktop_ops();
    desktop.show_error_box = show_error_box;
    return desktop;
}

Result<std::int32_t> run_with_failure_notice(ChildProcess child, const RunLayout& layout, const ApplicationRun& run,
                                             const DesktopOps& desktop) {
    const std::wstring& path = layout.application_output_file;
    remove_earlier_outputs(layout.data_dir, path);
    StandardStreamsToFile streams(path);
    const bool kept = streams.status().has_value();
    if (kept) child.streams = ChildStreams::Inherit;
    auto code = run(child);
    streams.restore();
    if (code && *code != 0 && desktop.show_error_box) {
        // The file stays held until the box is closed, so no other start
        // removes it while the user may still want to open it.
        const auto exit_code = static_cast<std::uint32_t>(*code);
        const std::string text =
            kept ? failure_notice_text(kApp.display_name, exit_code, read_output_tail(path), display_path(path))
                 : failure_notice_text(kApp.display_name, exit_code, "", "");
        desktop.show_error_box(to_wide(kApp.display_name), to_wide(text));
    }
    return code;
}
