// Compiled once per launcher variant with the hosts of that build.
#include "mirrors/catalogue.hpp"

#ifndef KESTROVA_EXTRA_UV_ROOTS
#define KESTROVA_EXTRA_UV_ROOTS ""
#endif

const CatalogueHosts& catalogue_hosts() {
    static const CatalogueHosts hosts{
        KESTROVA_GITHUB_HOST, KESTROVA_GH_PROXY1_HOST, KESTROVA_GH_PROXY2_HOST, KESTROVA_PYPI_MIRROR_HOST,
        KESTROVA_PYPI_HOST,   KESTROVA_UV_SHA256,      KESTROVA_PROBE_PORT,      KESTROVA_EXTRA_UV_ROOTS,
    };
    return hosts;
}
