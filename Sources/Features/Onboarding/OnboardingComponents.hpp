#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessarune {

// How a flat onboarding button looks, at rest and while pressed.
struct ButtonLook {
    QFont font;
    QColor foreground;
    QColor pressedForeground;
    std::optional<QColor> fill;
    std::optional<QColor> pressedFill;
    std::optional<QColor> border; // 1 point, inside the outline
    double cornerRadius = 0;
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

// A flat button painted from a ButtonLook. Disabled buttons look like enabled ones.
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

// A tile of a symbol and a caption on the translucent (or, with reduced transparency, opaque)
// backing with a faint border: a fixed 88 x 70 chip with the symbol above the caption, or a badge
// with the symbol beside it that grows with its caption. The caption is shown as given.
class OnboardingTile : public QWidget {
    Q_OBJECT
public:
    enum class Kind { featureChip, triggerBadge };

    OnboardingTile(Kind kind, QString symbol, QString caption, bool reduceTransparency, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString& symbol() const { return m_symbol; }
    const QString& caption() const { return m_caption; }
    QColor backingColor() const;

    static constexpr QSize chipSize{88, 70};
    // A badge: its symbol and caption, 8 points apart, padded 16 left and right and 9 top and bottom.
    static QSize badgeSize(double symbolSide, double captionWidth, double contentHeight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QString m_symbol;
    QString m_caption;
    bool m_reduceTransparency;
};

} // namespace tessarune
