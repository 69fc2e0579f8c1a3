#pragma once
// The run's mirror sets, decided (and announced) when a step first needs
// the network: a run served from the bundle then pays no probe and prints no
// preference line.
#include <functional>

#include "network/catalogue.hpp"

class EditionOnFirstUse {
public:
    // `decide` runs at most once, at the first primary() or other().
    explicit EditionOnFirstUse(std::function<NetEdition()> decide);
    // Already decided; nothing runs or prints.
    EditionOnFirstUse(const MirrorSet& primary, const MirrorSet& other);

    const MirrorSet& primary();
    const MirrorSet& other();
    // The primary set when decided; nothing otherwise, deciding nothing.
    const MirrorSet* decided_primary() const { return primary_; }

private:
    void settle();

    std::function<NetEdition()> decide_;
    const MirrorSet* primary_ = nullptr;
    const MirrorSet* other_ = nullptr;
};
