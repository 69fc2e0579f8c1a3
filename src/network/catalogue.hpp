#pragma once
// The two editions' mirror sets, a company's own set when the build carries
// one, and the pinned uv release.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class NetEdition { Domestic, International };

struct MirrorSet {
    std::string display_label;
    std::vector<std::string> uv_download_bases;
    std::string pypi_index_url;
    std::string python_install_mirror_url;
    // Whether the built-in editions may follow this set when it fails; a
    // company's set says, the built-in ones always do.
    bool builtin_fallback = true;
};

// A company's set as configured: the label lines show when none is given.
inline constexpr std::string_view kCompanyDefaultLabel = "自定义";

const MirrorSet& mirror_set(NetEdition edition);
NetEdition other_edition(NetEdition edition);
std::string_view edition_text(NetEdition edition);   // "cn" / "en"
std::string_view edition_label(NetEdition edition);  // "国内" / "国际"
// The company's set this build carries, if any (checked when configured).
std::optional<MirrorSet> built_company_set();

// A setting as every reader compares it: Unicode white space trimmed, ASCII
// letters lower-cased.
std::string normalize_choice(std::string_view text);
// The inverse of edition_text for a normalised setting; nothing for anything
// else ("auto" included).
std::optional<NetEdition> edition_from_choice(std::string_view normalized);

inline constexpr std::string_view UV_VERSION = "0.11.28";
inline constexpr std::string_view UV_ASSET = "uv-x86_64-pc-windows-msvc.zip";
// The published SHA-256 of UV_ASSET, 64 lower-case hex digits.
std::string_view uv_asset_sha256();

// Host values of this build (each may carry ":port"); one definition per
// launcher variant, compiled from the build configuration.
struct CatalogueHosts {
    std::string_view github;
    std::string_view gh_proxy1;
    std::string_view gh_proxy2;
    std::string_view pypi_mirror;
    std::string_view pypi;
    std::string_view uv_sha256;
    std::string_view probe_port;
    // Roots uv is taken to carry beside its own (SHA-256, ';'-separated).
    std::string_view extra_uv_roots;
    // A company's own set: bases separated by spaces; empty when none.
    std::string_view company_uv_bases;
    std::string_view company_index;
    std::string_view company_python;
    std::string_view company_label;
    bool company_fallback = false;
};
const CatalogueHosts& catalogue_hosts();
