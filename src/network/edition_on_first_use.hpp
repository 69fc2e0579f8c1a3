#pragma once
// The run's mirror sets, decided (and announced) when a step first needs
// the network: a run served from the bundle then pays no probe and prints no
// preference line. A company's set comes first; the built-in edition behind
// it is decided only when that set fails and may fall back.
#include <functional>
#include <optional>
#include <vector>

#include "network/catalogue.hpp"
#include "network/edition_resolution.hpp"

class EditionOnFirstUse {
public:
    // `decide` runs at most once, at the first primary(); `decide_builtin`
    // at most once, when a company's set first needs the built-in editions.
    EditionOnFirstUse(std::function<EditionDecision()> decide, std::function<NetEdition()> decide_builtin);
    // The editions alone: `decide` runs at most once, at the first primary().
    explicit EditionOnFirstUse(std::function<NetEdition()> decide);
    // Already decided; nothing runs or prints.
    EditionOnFirstUse(const MirrorSet& primary, const MirrorSet& other);
    EditionOnFirstUse(const EditionOnFirstUse&) = delete;
    EditionOnFirstUse& operator=(const EditionOnFirstUse&) = delete;

    const MirrorSet& primary();
    // The set a failed step retries on once: the other edition, or behind a
    // company's set the edition decided now; nothing when that set stands alone.
    const MirrorSet* fallback();
    // The sets after the primary one, in the order a download tries them.
    std::vector<const MirrorSet*> later_sets();
    // The primary set when decided; nothing otherwise, deciding nothing.
    const MirrorSet* decided_primary() const { return primary_; }

private:
    void settle();
    void settle_builtin();

    std::function<EditionDecision()> decide_;
    std::function<NetEdition()> decide_builtin_;
    std::optional<MirrorSet> company_;
    const MirrorSet* primary_ = nullptr;
    const MirrorSet* later_[2] = {nullptr, nullptr};
    bool builtin_settled_ = false;
};
