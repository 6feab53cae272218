#pragma once

#include "Utilities/JsonForward.hpp"

#include <QString>
#include <QUuid>

#include <exception>
#include <optional>

namespace tessarune {

// What a placeholder service throws: the feature is not there yet. `message` carries the text.
class NotImplementedError : public std::exception {
public:
    explicit NotImplementedError(QString message)
        : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return "not implemented"; }

private:
    QString m_message;
};

// A recently used thing as the recent-items contract would list it (apart from the stores' own
// record of the same name).
struct RecentItem {
    QUuid id;
    QString title;
    std::optional<QString> subtitle;

    friend bool operator==(const RecentItem&, const RecentItem&) = default;

    // "id", "title", and "subtitle" when present.
    JsonValue toJson() const;
    // A missing or null "subtitle" reads as absent; other keys are ignored.
    static RecentItem fromJson(const JsonReader& reader);
};

size_t qHash(const RecentItem& item, size_t seed = 0) noexcept;

// An item the suggestion contract would propose.
struct SmartSuggestion {
    QString title;
    std::optional<QString> detail;

    friend bool operator==(const SmartSuggestion&, const SmartSuggestion&) = default;

    JsonValue toJson() const;
    static SmartSuggestion fromJson(const JsonReader& reader);
};

size_t qHash(const SmartSuggestion& suggestion, size_t seed = 0) noexcept;

} // namespace tessarune
