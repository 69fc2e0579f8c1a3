#include "network/edition_on_first_use.hpp"

EditionOnFirstUse::EditionOnFirstUse(std::function<NetEdition()> decide) : decide_(std::move(decide)) {}

EditionOnFirstUse::EditionOnFirstUse(const MirrorSet& primary, const MirrorSet& other)
    : primary_(&primary), other_(&other) {}

void EditionOnFirstUse::settle() {
    if (primary_) return;
    const NetEdition edition = decide_();
    primary_ = &mirror_set(edition);
    other_ = &mirror_set(other_edition(edition));
}

const MirrorSet& EditionOnFirstUse::primary() {
    settle();
    return *primary_;
}

const MirrorSet& EditionOnFirstUse::other() {
    settle();
    return *other_;
}
