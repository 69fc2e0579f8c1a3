#pragma once
// The [mirror] table of kestrova.config.toml: a company's own set, read with
// just enough TOML for it (table headers, basic and literal strings, one
// array of strings, booleans, comments).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/catalogue.hpp"

struct MirrorTableRead {
    // The table when it was there, whole and without a fault.
    std::optional<MirrorSet> set;
    // One plain line per fault, in file order; any of them drops the table.
    std::vector<std::string> warnings;
};

// Nothing at all from a file that is not UTF-8 (see config_encoding_warning).
MirrorTableRead read_mirror_table(std::string_view file_bytes);

// The first line of each statement of a TOML file: a value that runs over
// several lines (an array, a multi-line string) belongs to its key's line.
std::vector<std::string_view> toml_statement_lines(std::string_view text);

// How a line, trimmed, opens a table: not at all, the [mirror] table (or a
// broken header naming it), or any other table.
enum class TableLine { None, Mirror, Other };
TableLine table_line(std::string_view trimmed_line);

// Why a configured URL is refused; nothing when it is usable: http:// or
// https://, a host, no white space or controls, user info over https only.
std::optional<std::string_view> mirror_url_fault(std::string_view url);

// One key of a plain table, read with the same TOML as [mirror].
struct TomlEntry {
    enum class Kind { String, Bool, Array, Other } kind = Kind::Other;
    std::string key;
    std::string text;                  // String; the raw token for Other
    bool flag = false;                 // Bool
    std::vector<std::string> strings;  // Array of strings
};

// The keys of the table `name` ("" for the keys before any header), in file
// order; nothing when a line of that table is broken or a key repeats. The
// bytes must be UTF-8 (a byte order mark is skipped).
std::optional<std::vector<TomlEntry>> read_toml_table(std::string_view file_bytes, std::string_view name);
