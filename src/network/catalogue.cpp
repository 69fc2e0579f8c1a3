/*
 * Builds the run's mirror sets from the build's host values. The domestic set routes GitHub
 * downloads through two proxies before GitHub itself and uses the PyPI mirror. The international
 * set goes direct. Both are built on the first mirror_set call and referenced for the rest of the
 * process. The file also splits a company's configured set out of the host values and maps
 * normalised "cn"/"en" settings to editions.
 */
#include "network/catalogue.hpp"

#include "conventions/utf.hpp"

namespace {

std::string https(std::string_view host, std::string_view path) {
    return "https://" + std::string(host) + std::string(path);
}

// A proxy serves any GitHub URL appended, scheme and all, to its origin.
std::string proxied(std::string_view proxy_host, const std::string& url) { return https(proxy_host, "/") + url; }

MirrorSet domestic_set() {
    const auto& h = catalogue_hosts();
    const std::string uv_base = https(h.github, "/astral-sh/uv/releases/download");
    const std::string python_base = https(h.github, "/astral-sh/python-build-standalone/releases/download");
    // uv downloads try proxy1, then proxy2, then GitHub directly; Python builds come through
    // proxy1 only.
    return MirrorSet{
        std::string(edition_label(NetEdition::Domestic)),
        {proxied(h.gh_proxy1, uv_base), proxied(h.gh_proxy2, uv_base), uv_base},
        https(h.pypi_mirror, "/pypi/simple/"),
        proxied(h.gh_proxy1, python_base),
        true,
    };
}

MirrorSet international_set() {
    const auto& h = catalogue_hosts();
    return MirrorSet{
        std::string(edition_label(NetEdition::International)),
        {https(h.github, "/astral-sh/uv/releases/download")},
        https(h.pypi, "/simple"),
        https(h.github, "/astral-sh/python-build-standalone/releases/download"),
        true,
    };
}

}  // namespace

const MirrorSet& mirror_set(NetEdition edition) {
    // Function-local statics are initialised once, and the returned references stay valid.
    static const MirrorSet domestic = domestic_set();
    static const MirrorSet international = international_set();
    return edition == NetEdition::Domestic ? domestic : international;
}

NetEdition other_edition(NetEdition edition) {
    return edition == NetEdition::Domestic ? NetEdition::International : NetEdition::Domestic;
}

std::string_view edition_text(NetEdition edition) { return edition == NetEdition::Domestic ? "cn" : "en"; }

std::string_view edition_label(NetEdition edition) { return edition == NetEdition::Domestic ? "国内" : "国际"; }

std::optional<MirrorSet> built_company_set() {
    const auto& h = catalogue_hosts();
    // An empty index means the build carries no company set; the other company fields are then
    // ignored.
    if (h.company_index.empty()) return std::nullopt;
    MirrorSet set{std::string(h.company_label.empty() ? kCompanyDefaultLabel : h.company_label),
                  {},
                  std::string(h.company_index),
                  std::string(h.company_python),
                  h.company_fallback};
    std::string_view bases = h.company_uv_bases;
    while (!bases.empty()) {
        const auto end = bases.find(' ');
        // end == 0 skips the empty entries that leading or doubled spaces produce: "a  b" gives
        // "a" and "b".
        if (end != 0) set.uv_download_bases.emplace_back(bases.substr(0, end));
        bases = end == std::string_view::npos ? std::string_view{} : bases.substr(end + 1);
    }
    return set;
}

std::string normalize_choice(std::string_view text) { return ascii_lower(trim_unicode_white_space(text)); }

std::optional<NetEdition> edition_from_choice(std::string_view normalized) {
    if (normalized == edition_text(NetEdition::Domestic)) return NetEdition::Domestic;
    if (normalized == edition_text(NetEdition::International)) return NetEdition::International;
    return std::nullopt;
}

std::string_view uv_asset_sha256() { return catalogue_hosts().uv_sha256; }
