#pragma once

#include "Data/Models/RingAppearance.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QSlider;

namespace tessarune {

class GlyphButton;
class SwitchToggle;

// The small controls of the appearance pane. Each shows what its read accessor gives and writes only
// through its write accessor; it keeps no value of its own, so refresh() after any change of the
// source shows the new value. They save nothing and call no service.
template <class T>
struct Binding {
    std::function<T()> read;
    std::function<void(T)> write;
};

// A chip of a chip row: compact (text only, as wide as its text) or wide (symbol and text, sharing
// the row's width). Selected chips are dark with light text.
class AppearanceChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { compact, wide };
    AppearanceChip(Kind kind, const QString& text, const QString& symbol, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;

    Kind m_kind;
    QString m_symbol;
    bool m_selected = false;
};

// The five shape presets; the chip of the preset the appearance matches is selected, none for a
// custom shape. A click applies the preset's size, spacing and corner in one write.
class ShapePresetRow : public QWidget {
    Q_OBJECT
public:
    ShapePresetRow(Binding<RingAppearance> appearance, QWidget* parent = nullptr);
    void refresh();
    const std::vector<AppearanceChip*>& chips() const { return m_chips; }

private:
    Binding<RingAppearance> m_appearance;
    std::vector<AppearanceChip*> m_chips;
};

// Icon only, icon and title, title only.
class LabelDisplayPickerRow : public QWidget {
    Q_OBJECT
public:
    LabelDisplayPickerRow(Binding<RingAppearance::LabelDisplay> selection, QWidget* parent = nullptr);
    void refresh();
    const std::vector<AppearanceChip*>& chips() const { return m_chips; }

private:
    Binding<RingAppearance::LabelDisplay> m_selection;
    std::vector<AppearanceChip*> m_chips;
};

// A plate behind the ring, or none.
class BackgroundPickerRow : public QWidget {
    Q_OBJECT
public:
    BackgroundPickerRow(Binding<RingAppearance::Background> selection, QWidget* parent = nullptr);
    void refresh();
    const std::vector<AppearanceChip*>& chips() const { return m_chips; }

private:
    Binding<RingAppearance::Background> m_selection;
    std::vector<AppearanceChip*> m_chips;
};

// Plain text wrapped to the width it gets, with extra room between lines, never cut off below.
class AppearanceText : public QWidget {
    Q_OBJECT
public:
    AppearanceText(const QString& text, double size, double opacity, double extraLineSpacing, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_colour;
    double m_extra;
    // Layout passes ask for the same width many times; shaping the text once per width is enough.
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

// The short grey note under a row.
class AppearanceNote : public AppearanceText {
    Q_OBJECT
public:
    explicit AppearanceNote(const QString& text, QWidget* parent = nullptr);
};

// A title with the value's text at its end, over a continuous slider. An arrow key moves the value by
// `keyStep`, the smallest change its text shows; Page Up and Page Down by ten of those.
class AppearanceSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int positions = 1000; // the slider's steps across the range, for the pointer
    static constexpr int pageSteps = 10;

    AppearanceSlider(const QString& title, Binding<double> value, RingAppearance::Range range,
                     std::function<QString(double)> format, double keyStep, QWidget* parent = nullptr);
    // `value` moved by `steps` steps of `step` from the range's low end, within the range; a value
    // between two steps goes first to the next one in the move's direction.
    static double stepped(double value, RingAppearance::Range range, double step, int steps);
    void refresh();
    QSlider* slider() const { return m_slider; }
    QString valueText() const;

    // The value as its text reads (1.00 for "1.00×", 80 for "80%"), with the range and the key step
    // in the same numbers: what a screen reader is told in place of the slider's positions.
    struct Shown {
        double value;
        double low;
        double high;
        double step;
    };
    Shown shown() const;
    // Sets the value whose text reads `number` (the nearest step within the range), as a key would.
    void setShown(double number);

private:
    double shownNumber(double value) const;

    Binding<double> m_value;
    RingAppearance::Range m_range;
    std::function<QString(double)> m_format;
    double m_keyStep;
    QLabel* m_readout;
    QSlider* m_slider;
};

// A titled switch.
class AppearanceToggle : public QWidget {
    Q_OBJECT
public:
    AppearanceToggle(const QString& title, Binding<bool> isOn, QWidget* parent = nullptr);
    void refresh();
    SwitchToggle* toggle() const { return m_toggle; }

private:
    Binding<bool> m_isOn;
    SwitchToggle* m_toggle;
};

// A title, then the value with its unit ("180pt") beside two arrows that move it by `step` within
// the range. A value found outside the range is shown as it is and not written until an arrow moves it.
class AppearanceStepper : public QWidget {
    Q_OBJECT
public:
    AppearanceStepper(const QString& title, Binding<int64_t> value, int64_t low, int64_t high, int64_t step,
                      const QString& unit, QWidget* parent = nullptr);
    void refresh();
    QString valueText() const;
    GlyphButton* increaseButton() const { return m_up; }
    GlyphButton* decreaseButton() const { return m_down; }

private:
    void stepBy(bool up);

    Binding<int64_t> m_value;
    int64_t m_low;
    int64_t m_high;
    int64_t m_step;
    QString m_unit;
    QLabel* m_readout;
    GlyphButton* m_up;
    GlyphButton* m_down;
};

} // namespace tessarune
