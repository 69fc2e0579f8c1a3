// Placeholder until edition resolution is built; unreachable while the data
// directory step fails.
#include "mirrors/edition_resolution.hpp"

NetEdition resolve_edition(const std::wstring&, const std::wstring&) { return NetEdition::Domestic; }
std::string normalize_choice(std::string_view text) { return std::string(text); }
