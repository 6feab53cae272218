#pragma once

#include <QObject>
#include <QUuid>

#include <optional>

namespace tessarune {

// The Settings window's selected menu and item, which the profile editor and the menu detail read,
// change and follow. Each signal comes only when its id really changed. Main thread only.
class MenuSelection : public QObject {
    Q_OBJECT
public:
    explicit MenuSelection(QObject* parent = nullptr);

    const std::optional<QUuid>& selectedMenuID() const { return m_selectedMenuID; }
    const std::optional<QUuid>& selectedItemID() const { return m_selectedItemID; }
    void setSelectedMenuID(std::optional<QUuid> id);
    void setSelectedItemID(std::optional<QUuid> id);

signals:
    void selectedMenuIDChanged();
    void selectedItemIDChanged();

private:
    std::optional<QUuid> m_selectedMenuID;
    std::optional<QUuid> m_selectedItemID;
};

} // namespace tessarune
