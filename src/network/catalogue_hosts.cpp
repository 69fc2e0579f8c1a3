// Compiled once per launcher variant with the hosts of that build.
#include "network/catalogue.hpp"

#ifndef KESTROVA_EXTRA_UV_ROOTS
// Without the define, the extra list is empty and in_list finds nothing in it.
#define KESTROVA_EXTRA_UV_ROOTS ""
#endif
#ifndef KESTROVA_MIRROR_UV_BASES
// Without a company set, all its fields are empty and fallback is off; the empty index makes
// built_company_set return nothing.
#define KESTROVA_MIRROR_UV_BASES ""
#define KESTROVA_MIRROR_INDEX ""
#define KESTROVA_MIRROR_PYTHON ""
#define KESTROVA_MIRROR_LABEL ""
#define KESTROVA_MIRROR_FALLBACK 0
#endif

const CatalogueHosts& catalogue_hosts() {
    // This is aggregate initialisation, so the values must follow the field order of
    // CatalogueHosts.
    static const CatalogueHosts hosts{
        KESTROVA_GITHUB_HOST, KESTROVA_GH_PROXY1_HOST, KESTROVA_GH_PROXY2_HOST, KESTROVA_PYPI_MIRROR_HOST,
        KESTROVA_PYPI_HOST,   KESTROVA_UV_SHA256,      KESTROVA_PROBE_PORT,      KESTROVA_EXTRA_UV_ROOTS,
        KESTROVA_MIRROR_UV_BASES, KESTROVA_MIRROR_INDEX,  KESTROVA_MIRROR_PYTHON,   KESTROVA_MIRROR_LABEL,
        KESTROVA_MIRROR_FALLBACK != 0,
    };
    return hosts;
}
