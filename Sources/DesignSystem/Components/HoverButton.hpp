#pragma once

#include <QAbstractButton>

namespace tessarune {

// A plain button that knows whether the pointer is over it and repaints when that changes; the
// Settings controls with a hover look draw from hovering().
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);

    bool hovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace tessarune
