/*
 * Keeps the edition an earlier probe found in net.edition in the data directory.
 * write_cached_edition writes a staging file and then replaces the target, so the file is never
 * rewritten in place. read_cached_edition accepts only valid UTF-8 whose normalised text is "cn"
 * or "en". The trailing newline written is dropped by the trim.
 */
#include "network/edition_cache.hpp"

#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "storage/file_replace.hpp"

std::optional<NetEdition> read_cached_edition(const std::wstring& data_dir) {
    auto bytes = read_file(join_path(data_dir, kNetEditionFileName));
    if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
    return edition_from_choice(normalize_choice(*bytes));
}

void write_cached_edition(const std::wstring& data_dir, NetEdition edition) {
    const std::wstring staging = join_path(data_dir, kNetEditionStagingName);
    std::string content(edition_text(edition));
    content += '\n';
    if (!write_file(staging, content)) return;
    (void)replace_file(staging, join_path(data_dir, kNetEditionFileName));
    // The staging file is removed whether or not the replace succeeded.
    remove_file_quietly(staging);
}
