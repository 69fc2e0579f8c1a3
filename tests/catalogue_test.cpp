/*
 * Pins the mirror catalogue the test programs link: the exact URLs of both editions, how each
 * edition maps to the other and to its short text, and the pinned uv release with its checksum
 * length.
 */
#include <gtest/gtest.h>

#include "network/catalogue.hpp"

// The test programs link the loopback catalogue (tests/CMakeLists.txt).
TEST(Catalogue, DomesticSetExactlyAsStored) {
    const MirrorSet& s = mirror_set(NetEdition::Domestic);
    EXPECT_EQ(s.display_label, "国内");
    // Compared as a whole vector, so the order of the download bases counts; the domestic set
    // tries two relay prefixes before the plain base, which is also the international set's only
    // base.
    EXPECT_EQ(s.uv_download_bases,
              (std::vector<std::string>{
                  "https://localhost:47444/https://localhost:47443/astral-sh/uv/releases/download",
                  "https://localhost:47445/https://localhost:47443/astral-sh/uv/releases/download",
                  "https://localhost:47443/astral-sh/uv/releases/download",
              }));
    EXPECT_EQ(s.pypi_index_url, "https://127.0.0.3/pypi/simple/");
    EXPECT_EQ(s.python_install_mirror_url,
              "https://localhost:47444/https://localhost:47443/astral-sh/python-build-standalone/releases/download");
}

TEST(Catalogue, InternationalSetExactlyAsStored) {
    const MirrorSet& s = mirror_set(NetEdition::International);
    EXPECT_EQ(s.display_label, "国际");
    EXPECT_EQ(s.uv_download_bases,
              (std::vector<std::string>{"https://localhost:47443/astral-sh/uv/releases/download"}));
    EXPECT_EQ(s.pypi_index_url, "https://127.0.0.2/simple");
    EXPECT_EQ(s.python_install_mirror_url,
              "https://localhost:47443/astral-sh/python-build-standalone/releases/download");
}

TEST(Catalogue, EditionsTextsAndOthers) {
    EXPECT_EQ(other_edition(NetEdition::Domestic), NetEdition::International);
    EXPECT_EQ(other_edition(NetEdition::International), NetEdition::Domestic);
    EXPECT_EQ(edition_text(NetEdition::Domestic), "cn");
    EXPECT_EQ(edition_text(NetEdition::International), "en");
    // The same address on two calls shows mirror_set hands back a reference to one stored set each
    // time, not a fresh copy.
    EXPECT_EQ(&mirror_set(NetEdition::Domestic), &mirror_set(NetEdition::Domestic));
}

TEST(Catalogue, PinnedRelease) {
    EXPECT_EQ(UV_VERSION, "0.11.28");
    EXPECT_EQ(UV_ASSET, "uv-x86_64-pc-windows-msvc.zip");
    // A SHA-256 digest written as hex is 64 characters; only the length is pinned here, not the
    // value.
    EXPECT_EQ(uv_asset_sha256().size(), 64u);
}
