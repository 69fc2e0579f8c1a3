/*
 * Defers the choice of mirror sets until they are first asked for; a non-null primary_ marks the
 * choice as made. settle runs decide_ once and either adopts a company set, owned in company_, or
 * the decided edition with the other edition as the only later set. settle_builtin, reached
 * through fallback and later_sets, runs decide_builtin_ once when a company set allows fallback.
 * It then fills later_ with that edition followed by the other.
 */
#include "network/edition_on_first_use.hpp"

EditionOnFirstUse::EditionOnFirstUse(std::function<EditionDecision()> decide,
                                     std::function<NetEdition()> decide_builtin)
    : decide_(std::move(decide)), decide_builtin_(std::move(decide_builtin)) {}

EditionOnFirstUse::EditionOnFirstUse(std::function<NetEdition()> decide)
    : decide_([decide = std::move(decide)] { return EditionDecision{decide(), {}, std::nullopt, {}}; }) {}

EditionOnFirstUse::EditionOnFirstUse(const MirrorSet& primary, const MirrorSet& other)
    : primary_(&primary), later_{&other, nullptr}, builtin_settled_(true) {}

void EditionOnFirstUse::settle() {
    if (primary_) return;
    EditionDecision decision = decide_();
    if (decision.company) {
        company_ = std::move(decision.company);
        // primary_ points into company_; copying is deleted and no move is declared, so that
        // pointer cannot be carried into a copy.
        primary_ = &*company_;
        // A company set that forbids fallback leaves later_ empty: fallback() returns null and
        // later_sets() an empty list.
        builtin_settled_ = !company_->builtin_fallback;
        return;
    }
    primary_ = &mirror_set(decision.edition);
    later_[0] = &mirror_set(other_edition(decision.edition));
    builtin_settled_ = true;
}

void EditionOnFirstUse::settle_builtin() {
    settle();
    if (builtin_settled_) return;
    builtin_settled_ = true;
    const NetEdition edition = decide_builtin_();
    later_[0] = &mirror_set(edition);
    later_[1] = &mirror_set(other_edition(edition));
}

const MirrorSet& EditionOnFirstUse::primary() {
    settle();
    return *primary_;
}

const MirrorSet* EditionOnFirstUse::fallback() {
    settle_builtin();
    return later_[0];
}

std::vector<const MirrorSet*> EditionOnFirstUse::later_sets() {
    settle_builtin();
    std::vector<const MirrorSet*> sets;
    // Unfilled slots are skipped.
    for (const MirrorSet* set : later_) {
        if (set) sets.push_back(set);
    }
    return sets;
}
