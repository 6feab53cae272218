#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QString>

#include <functional>
#include <optional>

namespace tessarune {

// How a flat button of the first-run window and the permission checklist looks, at rest and while
// pressed.
struct ButtonLook {
    QFont font;
    QColor foreground;
    QColor pressedForeground;
    std::optional<QColor> fill;
    std::optional<QColor> pressedFill;
    std::optional<QColor> border; // 1 point, inside the outline
    double cornerRadius = 0; // of the fill and border, and of the focus ring around them
    QMarginsF padding;
    double pressedScale = 1.0;
    QString symbol;         // drawn before the title when set
    double symbolSize = 0;  // font size of the symbol
    double symbolSpacing = 0;

    // The forward action: semibold 14 on the brass fill, shrinking a little while pressed.
    static ButtonLook primaryGlass();
    // The secondary action: plain text that dims while pressed.
    static ButtonLook ghost();
    // The checklist's restart button: symbol and text in an outlined rounded rectangle.
    static ButtonLook relaunchOutline();
    // A row's small filled grant button.
    static ButtonLook grantTint();
};

// A flat button painted from a ButtonLook, a Tab stop with the kit's focus ring. Disabled buttons
// look like enabled ones.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    StyledButton(const QString& title, ButtonLook look, std::function<void()> action, QWidget* parent = nullptr);

    const ButtonLook& look() const { return m_look; }
    // The fill, text colour and scale used for the pressed state given.
    QColor currentFill(bool pressed) const;
    QColor currentForeground(bool pressed) const;
    double currentScale(bool pressed) const;

    // The padded label's size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ButtonLook m_look;
};

} // namespace tessarune
