#pragma once

#include "Data/Models/TriggerKind.hpp"

#include <QString>

#include <variant>

namespace tessarune {

// The outcome of recording a trigger: the kind it becomes, or why the input cannot be one.
class TriggerRecordingResult {
public:
    struct Accepted {
        TriggerKind kind;
        bool operator==(const Accepted&) const = default;
    };
    struct Rejected {
        QString reason; // shown as the recorder's hint
        bool operator==(const Rejected&) const = default;
    };

    static TriggerRecordingResult accepted(TriggerKind kind) {
        return TriggerRecordingResult(Accepted{std::move(kind)});
    }
    static TriggerRecordingResult rejected(const QString& reason) {
        return TriggerRecordingResult(Rejected{reason});
    }

    const std::variant<Accepted, Rejected>& value() const { return m_value; }
    const TriggerKind* acceptedKind() const;
    const QString* rejectionReason() const;

    bool operator==(const TriggerRecordingResult&) const = default;

private:
    explicit TriggerRecordingResult(std::variant<Accepted, Rejected> value)
        : m_value(std::move(value)) {}

    std::variant<Accepted, Rejected> m_value;
};

} // namespace tessarune
