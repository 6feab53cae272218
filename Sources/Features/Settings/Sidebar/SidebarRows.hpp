#pragma once

#include "Data/Models/Profile.hpp"
#include "Features/Settings/Shared/SettingsSelection.hpp"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace tessarune {

class SettingsWindowModel;

// One row of the sidebar's panel, as the sidebar decides it: a section header, a profile (an
// application's, or the global one when it has no bundle identifier), a utility row (the library
// and the global panes), the add row, or the divider above the settings section.
struct SidebarRow {
    enum class Kind { header, profile, utility, add, divider };

    Kind kind = Kind::header;
    QString title;
    QString symbol;                      // utility rows
    std::optional<Profile> profile;      // application profiles: what the delete control deletes
    std::optional<QString> appBundleID;  // profile rows: absent is the global profile's globe
    std::optional<int> count;            // absent: no number
    bool selected = false;
    double extraTop = 0;                 // headers
    std::optional<SettingsSelection> target; // what a click selects

    bool clickable() const { return kind == Kind::profile || kind == Kind::utility || kind == Kind::add; }
    bool deletable() const { return kind == Kind::profile && profile.has_value(); }
};

// The rows, their sizes and their look.
namespace SidebarRows {

inline constexpr double panelWidth = 184;
inline constexpr double railWidth = 48;
inline constexpr double horizontalInset = 10; // of the row column inside the panel
inline constexpr double rowSpacing = 2;

// The scrolled rows: global header, global profile, library, applications header, the application
// profiles in name order and the add row.
std::vector<SidebarRow> profileRows(const SettingsWindowModel& model);
// The fixed bottom section: divider, settings header, appearance, permissions, excluded, about.
std::vector<SidebarRow> settingsRows(const SettingsWindowModel& model);

// The row's full height when the row column is `width` wide (the add row's title wraps).
double height(const SidebarRow& row, double width);
// Where the delete control sits in a profile row of `frame`.
QRectF deleteControl(const QRectF& frame);
// How far a row is into its hovered and its selected look, 0 to 1 each (they animate).
struct RowLook {
    double hover = 0;
    double selected = 0;
};
// Draws a row into `frame` (its full padded rectangle).
using IconPainter = std::function<void(QPainter&, const QRectF&, const QString& bundleID)>;
void paint(QPainter& painter, const QRectF& frame, const SidebarRow& row, RowLook look, const IconPainter& appIcon);

} // namespace SidebarRows

} // namespace tessarune
