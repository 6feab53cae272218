#pragma once

#include <QAbstractButton>

#include <functional>

namespace tessarune {

// The push button of the design system, painted by itself: a label of at least 100 points padded by
// 16 points left and right and 8 points top and bottom, at the large control size. Prominent buttons
// are filled with the accent colour; bordered ones are neutral with a hairline border. A disabled
// button is dimmed and cannot be clicked.
class DesignButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Prominence { prominent, bordered };

    static constexpr int minimumLabelWidth = 100;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 8;
    static constexpr int bezelInset = 3; // the large control's bezel around the padded label

    DesignButton(Prominence prominence, const QString& title, bool isEnabled, std::function<void()> action,
                 QWidget* parent = nullptr);

    Prominence prominence() const { return m_prominence; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Prominence m_prominence;
    bool m_hovering = false;
};

// The call to action: bold body text on the accent colour.
class PrimaryButton : public DesignButton {
    Q_OBJECT
public:
    PrimaryButton(const QString& title, bool isEnabled, std::function<void()> action, QWidget* parent = nullptr)
        : DesignButton(Prominence::prominent, title, isEnabled, std::move(action), parent) {}
};

// The neutral alternative: regular body text on a bordered button.
class SecondaryButton : public DesignButton {
    Q_OBJECT
public:
    SecondaryButton(const QString& title, bool isEnabled, std::function<void()> action, QWidget* parent = nullptr)
        : DesignButton(Prominence::bordered, title, isEnabled, std::move(action), parent) {}
};

} // namespace tessarune
