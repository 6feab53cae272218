#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

namespace tessarune {

class SearchField;

// The controls above the application choosers' lists: the search field and the reload button. They
// hold only hover and animation state; every change goes back to the caller.
namespace AppChooserControls {
SearchField* makeSearchField(const QString& placeholder, QWidget* parent);
}

// Turns its arrow once, clockwise, on every click, then asks for a reload.
class AppChooserReloadButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppChooserReloadButton(QWidget* parent = nullptr);
    double spin() const { return m_spin; }
    QSize sizeHint() const override { return {30, 28}; }

signals:
    void reloadRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double m_spin = 0;
    double m_shownAngle = 0;
    bool m_hovering = false;
    QVariantAnimation m_turn;
};

} // namespace tessarune
