/*
 * Finds an application's board in one pass over the list, keeping the match with the smallest id
 * text so far.
 */
#include "Data/Models/BoardResolver.hpp"

#include "Utilities/TextNormalization.hpp"
#include "Utilities/UuidText.hpp"

namespace tessarune {

std::optional<Board> BoardResolver::board(const std::optional<QString>& bundleID, const std::vector<Board>& boards) {
    if (!bundleID) {
        return std::nullopt;
    }
    const Board* best = nullptr;
    QString bestIDText;
    for (const Board& candidate : boards) {
        // The test for a missing application must come first, as dereferencing an empty optional
        // is undefined.
        if (!candidate.appBundleID || !nfcEquals(*candidate.appBundleID, *bundleID)) {
            continue;
        }
        // Canonical upper-case text, compared by code point; the first of equal ids stays.
        const QString idText = uuidText(candidate.id());
        if (!best || idText < bestIDText) {
            best = &candidate;
            bestIDText = idText;
        }
    }
    // best points into the caller's list, so the result is a copy that can outlive it.
    return best ? std::optional<Board>(*best) : std::nullopt;
}

} // namespace tessarune
