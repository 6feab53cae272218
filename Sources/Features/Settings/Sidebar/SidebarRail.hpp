#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace tessarune {

// The rail's button that hides and shows the sidebar's panel: the sidebar symbol on a square that
// lights up under the pointer.
class SidebarToggleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarToggleButton(QWidget* parent = nullptr);
    // The help text follows whether the panel shows.
    void setPanelVisible(bool visible);
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

// The dark column at the window's left edge: the logo at the top, the panel's toggle at the bottom.
// It looks the same whether the panel shows or not.
class SidebarRail : public QWidget {
    Q_OBJECT
public:
    explicit SidebarRail(QWidget* parent = nullptr);
    SidebarToggleButton* toggle() const { return m_toggle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarToggleButton* m_toggle;
};

} // namespace tessarune
