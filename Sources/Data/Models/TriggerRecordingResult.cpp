/*
 * Gives access to whichever outcome is held: the matching accessor returns a pointer into this
 * object, the other returns null.
 */
#include "Data/Models/TriggerRecordingResult.hpp"

namespace tessarune {

const TriggerKind* TriggerRecordingResult::acceptedKind() const {
    const auto* accepted = std::get_if<Accepted>(&m_value);
    return accepted ? &accepted->kind : nullptr;
}

const QString* TriggerRecordingResult::rejectionReason() const {
    const auto* rejected = std::get_if<Rejected>(&m_value);
    return rejected ? &rejected->reason : nullptr;
}

} // namespace tessarune
