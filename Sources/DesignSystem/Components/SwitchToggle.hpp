#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QVariantAnimation>

class QPainter;

namespace tessarune {

// A small switch: shows the caller's value and asks for its opposite; the caller decides and passes
// the new value back. Screen readers read it as checked while on, under the name of its state.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    SwitchToggle(bool isOn, QString onName, QString offName, QColor onFill, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override { return {34, 20}; }
    // Draws a switch into `track` (34 by 20) as the widget draws itself; `position` runs from 0
    // (off) to 1 (on). For lists that paint their switches.
    static void paint(QPainter& painter, const QRectF& track, double position, const QColor& onFill, bool hovering,
                      bool focused);

signals:
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click asks for the change (toggleRequested) and leaves the state to the host.
    void nextCheckState() override {}
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_on;
    QString m_onName;
    QString m_offName;
    QColor m_onFill;
    bool m_hovering = false;
    double m_position; // 0 off .. 1 on, animated
    QVariantAnimation m_slide;
};

} // namespace tessarune
