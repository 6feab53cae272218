#pragma once

#include "Data/Models/LurelIcon.hpp"

#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace tessarune {

class DesktopAppIndex;
class LurelIconView;

// The saved-action editor's icon row: a wide button with the icon (or the kind's symbol when none is
// set) and its caption, and, while an icon is set, a reset button back to the automatic icon.
class LibraryIconRow : public QWidget {
    Q_OBJECT
public:
    explicit LibraryIconRow(DesktopAppIndex* apps, QWidget* parent = nullptr);
    // `icon` absent: the automatic icon, drawn as `kindSymbol`.
    void setIcon(const std::optional<LurelIcon>& icon, const QString& kindSymbol);
    QAbstractButton* mainButton() const { return m_main; }
    QAbstractButton* resetButton() const { return m_reset; }
    LurelIconView* tile() const { return m_tile; }
    QString caption() const;

signals:
    void pickRequested();
    void resetRequested();

private:
    QAbstractButton* m_main;
    QAbstractButton* m_reset;
    LurelIconView* m_tile;
};

} // namespace tessarune
