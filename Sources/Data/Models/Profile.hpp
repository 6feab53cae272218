#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// How a trigger reaches the frontmost application's menu.
enum class RingEntryMode {
    globalFirst, // the trigger's own menu first; a tap on the centre switches to the application's menu
    direct,      // the application's menu at once
};

template <> struct EnumText<RingEntryMode> {
    static constexpr std::array table{std::pair{RingEntryMode::globalFirst, std::string_view("globalFirst")},
                                      std::pair{RingEntryMode::direct, std::string_view("direct")}};
};

size_t qHash(RingEntryMode mode, size_t seed = 0) noexcept;

// The menus of one application, or of every other application when `appBundleID` is absent (the
// global profile). Nothing ties the fields together: `defaultMenuID` need not be among `menuIDs`.
class Profile {
public:
    Profile(const QUuid& id, QString name, std::optional<QString> appBundleID = std::nullopt,
            std::optional<LurelIcon> icon = std::nullopt, std::vector<QUuid> menuIDs = {},
            std::optional<QUuid> defaultMenuID = std::nullopt,
            RingEntryMode ringEntry = RingEntryMode::globalFirst,
            std::optional<QString> coreLabel = std::nullopt);

    // The only field that never changes.
    const QUuid& id() const { return m_id; }

    QString name;
    std::optional<QString> appBundleID;
    std::optional<LurelIcon> icon;
    std::vector<QUuid> menuIDs;
    std::optional<QUuid> defaultMenuID;
    RingEntryMode ringEntry;
    std::optional<QString> coreLabel; // the user's label for the ring's centre

    // Texts compare by canonical equivalence.
    bool operator==(const Profile& other) const;

    JsonValue toJson() const;
    static Profile fromJson(const JsonReader& reader);

private:
    QUuid m_id;
};

size_t qHash(const Profile& profile, size_t seed = 0) noexcept;

} // namespace tessarune
