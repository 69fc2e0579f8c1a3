/*
 * Finds the root of the chain Windows builds for a server certificate and returns the SHA-256 hex
 * of its encoded bytes. The chain context is freed through UniqueResource with ChainHandleKind.
 */
#include "platform/certificate_root.hpp"

#include <cstddef>
#include <span>

#include "platform/os_error.hpp"
#include "platform/sha256.hpp"
#include "platform/unique_resource.hpp"

namespace {

struct ChainHandleKind {
    using Handle = PCCERT_CHAIN_CONTEXT;
    static Handle none() { return nullptr; }
    static void release(Handle h) { CertFreeCertificateChain(h); }
};

}  // namespace

Result<std::string> chain_root_sha256(PCCERT_CONTEXT certificate) {
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT raw = nullptr;
    // No revocation flags are passed. The certificate's own store is given as an extra store, so
    // the intermediates the server sent can complete the chain.
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &para, 0, nullptr, &raw)) {
        return std::unexpected(last_os_error());
    }
    UniqueResource<ChainHandleKind> chain(raw);
    if (chain.get()->cChain == 0 || chain.get()->rgpChain[0]->cElement == 0) {
        return std::unexpected(LauncherError::message("证书链为空"));
    }
    const CERT_SIMPLE_CHAIN* simple = chain.get()->rgpChain[0];
    // The last element of the first simple chain is its root.
    const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    auto hash = Sha256::create();
    if (!hash) return std::unexpected(hash.error());
    auto bytes = std::as_bytes(std::span(root->pbCertEncoded, root->cbCertEncoded));
    if (auto added = hash->update(bytes); !added) return std::unexpected(added.error());
    return hash->finish_hex();
}
