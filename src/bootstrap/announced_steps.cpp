/*
 * Wraps the quiet decisions about the data folder, the shared folders and the edition with their
 * console lines. Each public function calls its quiet counterpart first, prints what the result
 * calls for, and returns that result unchanged.
 */
#include "bootstrap/announced_steps.hpp"

#include "bootstrap/console_lines.hpp"
#include "conventions/paths.hpp"
#include "storage/directories.hpp"

namespace {

// Only the first "{path}" is replaced, with the path's display form. A template without it comes
// back as is.
std::string fill_path(std::string_view hint_template, const std::wstring& path) {
    std::string text(hint_template);
    constexpr std::string_view placeholder = "{path}";
    if (auto at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), display_path(path));
    }
    return text;
}

// Warnings come first, then the preference line. It uses a company's display label when a company
// set was chosen, otherwise the edition's label, followed by the decision's source in full-width
// parentheses.
void announce(const EditionDecision& decision) {
    for (const std::string& warning : decision.warnings) print_plain(warning);
    const std::string label =
        decision.company ? decision.company->display_label : std::string(edition_label(decision.edition));
    print_tagged("网络偏好: " + label + "（" +
                 std::string(decision.source.label()) + "）");
    if (decision.probe_found_nothing()) print_tagged(kProbeHint);
}

}  // namespace

Result<DataDirChoice> pick_data_dir(const std::wstring& exe_dir, std::wstring_view identifier,
                                    const DataDirOps& ops) {
    auto choice = choose_data_dir(exe_dir, identifier, ops);
    // The hint appears only when this start created the fallback folder. An error or an existing
    // folder prints nothing.
    if (choice && choice->created) print_plain(fill_path(kDataFallbackHint, choice->path));
    return choice;
}

std::wstring pick_shared_dir(const std::wstring& data_dir, std::wstring_view leaf, std::wstring_view fallback,
                             std::string_view hint_template) {
    SharedDirChoice choice = pick_shared_dir_quietly(data_dir, leaf, fallback);
    if (choice.private_fallback) print_plain(fill_path(hint_template, choice.path));
    return std::move(choice.path);
}

EditionDecision resolve_edition(const std::wstring& exe_dir, const std::wstring& data_dir, const EditionOps& ops,
                                EditionSteps steps) {
    EditionDecision decision = resolve_edition_quietly(exe_dir, data_dir, ops, steps);
    announce(decision);
    return decision;
}
