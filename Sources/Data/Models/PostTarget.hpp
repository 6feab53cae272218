#pragma once

#include "Utilities/JsonForward.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QString>

#include <optional>
#include <variant>

namespace tessarune {

// Where a key event is posted: whatever application is frontmost then, or one application by
// bundle identifier.
class PostTarget {
public:
    struct Frontmost {
        friend bool operator==(const Frontmost&, const Frontmost&) = default;
    };
    struct BundleID {
        QString bundleID;
        friend bool operator==(const BundleID& a, const BundleID& b) { return nfcEquals(a.bundleID, b.bundleID); }
    };
    using Payload = std::variant<Frontmost, BundleID>;

    static PostTarget frontmost() { return PostTarget(Frontmost{}); }
    static PostTarget bundleID(QString bundleID) { return PostTarget(BundleID{std::move(bundleID)}); }

    bool isFrontmost() const { return std::holds_alternative<Frontmost>(m_payload); }
    // The target application's identifier; absent for the frontmost case.
    std::optional<QString> bundleID() const;
    const Payload& payload() const { return m_payload; }

    JsonValue toJson() const;
    static PostTarget fromJson(const JsonReader& reader);

    friend bool operator==(const PostTarget&, const PostTarget&) = default;

private:
    explicit PostTarget(Payload payload)
        : m_payload(std::move(payload)) {}

    Payload m_payload;
};

size_t qHash(const PostTarget& target, size_t seed = 0) noexcept;

} // namespace tessarune
