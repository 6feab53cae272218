/*
 * Supplies the controls that edit the ring's appearance: rows of chips, wrapped text, a slider, a
 * switch and a stepper. The editing controls work on a Binding: a user action writes through it,
 * and refresh() reads the value back into the widgets, so the binding stays the one source of
 * truth. Slider, switch and stepper refresh themselves after a write; the chip rows only write,
 * and show the new choice when refresh() is next called. The slider's track, keys and screen
 * reader view all meet in AppearanceSlider, which converts between handle positions, stored values
 * and the numbers in its readout.
 */
#include "Features/Settings/Panes/AppearanceControls.hpp"

#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/SwitchToggle.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Panes/AppearancePaneModel.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSize>
#include <QSlider>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace tessarune {

namespace {

constexpr int chipGap = 6;
constexpr double wideSymbolSize = 11.5;
constexpr double wideSymbolGap = 5;

QLabel* textLabel(const QString& text, const QFont& font, double opacity, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Otherwise QLabel guesses the format, and a text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, opacity));
    label->setPalette(palette);
    return label;
}

QHBoxLayout* chipLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(chipGap);
    return layout;
}

// A wheel turned over a slider while the pane scrolls past it would change and store the ring's look:
// the slider takes the wheel only once it has the focus, and hands it to the pane otherwise. Its arrow
// and page keys move the value by readout steps (see AppearanceSlider::stepped), not by its positions.
class AppearanceSliderTrack : public QSlider {
public:
    // `step` receives a signed count of readout steps, positive towards the upper end of the
    // range. The track does not move its own handle for these keys; the callback has to do that.
    AppearanceSliderTrack(std::function<void(int)> step, QWidget* parent)
        : QSlider(Qt::Horizontal, parent), m_step(std::move(step)) {}

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // In a right-to-left layout the high end lies on the left, so the two keys swap: Left then
        // gives -(-1) = 1 step up. Up, Down and the page keys do not depend on direction.
        const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
        int steps = 0;
        switch (event->key()) {
        case Qt::Key_Right: steps = forward; break;
        case Qt::Key_Left: steps = -forward; break;
        case Qt::Key_Up: steps = 1; break;
        case Qt::Key_Down: steps = -1; break;
        case Qt::Key_PageUp: steps = AppearanceSlider::pageSteps; break;
        case Qt::Key_PageDown: steps = -AppearanceSlider::pageSteps; break;
        default: break;
        }
        // The keypad flag is masked out because keypad arrows carry it, as do the ordinary arrow
        // keys on macOS. With Shift, Ctrl or Alt held, the key falls through to QSlider's own
        // handling.
        if (steps != 0 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            m_step(steps);
            event->accept();
            return;
        }
        QSlider::keyPressEvent(event); // Home and End: the ends of the range
    }

private:
    std::function<void(int)> m_step;
};

// The track as a screen reader sees it: a slider whose value, range and step are those its readout
// shows, not the track's positions; a value set by the reader is stored as the keys store it.
class AppearanceSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AppearanceSliderAccessible(QWidget* track)
        : QAccessibleWidget(track, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // QAccessibleWidget offers no value interface of its own, so without this cast Qt would
        // not find the value overrides below.
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        // The reader is given the formatted readout as the value; other kinds of text, such as the
        // accessible name, come from the base class.
        if (kind == QAccessible::Value && owner() != nullptr) {
            return owner()->valueText();
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return owner() ? owner()->shown().value : QVariant(); }
    void setCurrentValue(const QVariant& value) override {
        // The number is in readout units. setShown() converts it, snaps it to the key step and
        // writes it through the binding; a value that is not convertible to a number is dropped.
        if (owner() != nullptr && value.canConvert<double>()) {
            owner()->setShown(value.toDouble());
        }
    }
    QVariant maximumValue() const override { return owner() ? owner()->shown().high : QVariant(); }
    QVariant minimumValue() const override { return owner() ? owner()->shown().low : QVariant(); }
    QVariant minimumStepSize() const override { return owner() ? owner()->shown().step : QVariant(); }

private:
    // The track is created as a direct child of its AppearanceSlider. Under another kind of parent
    // the cast gives null, which the callers answer with an empty value or the base class's text.
    AppearanceSlider* owner() const { return qobject_cast<AppearanceSlider*>(widget()->parentWidget()); }
};

QAccessibleInterface* sliderTrackFactory(const QString& className, QObject* object) {
    // The track declares no Q_OBJECT, so Qt passes it under the class name "QSlider", like a plain
    // slider. The dynamic_cast tells the two apart, and returning null leaves other sliders to
    // Qt's usual accessibility.
    if (className == QLatin1String("QSlider") && dynamic_cast<AppearanceSliderTrack*>(object) != nullptr) {
        return new AppearanceSliderAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

// MARK: Chips

AppearanceChip::AppearanceChip(Kind kind, const QString& text, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_symbol(symbol) {
    setText(text);
    // One of its row: a radio button to a screen reader, chosen by a click, Space or the arrow keys;
    // a click only reports.
    ClickChoice::make(this, ClickChoice::Kind::radio);
    setAccessibleName(text);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setDrawnByControl(this);
    setCursor(Qt::PointingHandCursor);
    // Wide chips share out the row's width, while compact ones keep the width of their size hint.
    setSizePolicy(kind == Kind::wide ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The row decides what is selected; the button's own toggling would race it.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        // If a click checks an unselected chip, this sets it back at once; that emits toggled
        // again, which now agrees with m_selected and ends the exchange.
        if (checked != m_selected) {
            setChecked(m_selected);
        }
    });
}

void AppearanceChip::setSelected(bool selected) {
    if (selected != m_selected) {
        // Must change before setChecked(): the toggled handler compares against it and would
        // otherwise undo the selection.
        m_selected = selected;
        setChecked(selected);
        updateGeometry(); // the weight changes the width
        update();
    }
}

QFont AppearanceChip::font() const {
    const QFont::Weight weight = m_selected ? QFont::DemiBold : QFont::Normal;
    return withEmojiFallback(Typography::font(m_kind == Kind::compact ? 11 : 11.5, weight));
}

QSize AppearanceChip::sizeHint() const {
    // Measured in the bold weight, so that selecting a chip never moves its neighbours.
    const QFont bold = Typography::font(m_kind == Kind::compact ? 11 : 11.5, QFont::DemiBold);
    const QFontMetricsF metrics(bold);
    const double textWidth = metrics.horizontalAdvance(text());
    if (m_kind == Kind::compact) {
        // Leaves 9 points at each side and 5 above and below the text, rounded up so that nothing
        // is cut: a text 30.2 wide gives 48.2 and so a chip of 49.
        return {int(std::ceil(textWidth + 18)), int(std::ceil(metrics.height() + 10))};
    }
    // Symbol, gap and text count as one block with 8 points at each side: a text 40 wide gives
    // 56.5 + 16 = 72.5, rounded up to 73.
    const double content = wideSymbolSize + wideSymbolGap + textWidth;
    return {int(std::ceil(content + 16)), int(std::ceil(metrics.height() + 14))};
}

void AppearanceChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const double radius = m_kind == Kind::compact ? 7 : 8;
    const QColor fill = m_selected ? LurelColors::sidebarSelected : LurelColors::glassControlFill;
    const QColor ink = m_selected ? LurelColors::sidebarSelectedText : withOpacity(LurelColors::textOnLight, 0.7);
    paintBacking(painter, frame, radius, fill);
    if (hasFocus()) {
        paintFocusRing(painter, frame, radius, m_selected ? LurelColors::sidebarSelectedText : QColor());
    }
    const QFont face = font();
    const QFontMetricsF metrics(face);
    painter.setFont(face);
    painter.setPen(ink);
    if (m_kind == Kind::compact) {
        painter.drawText(frame, Qt::AlignCenter, text());
        return;
    }
    // Caps the text at what the symbol, the gap and 8 points of margin leave: a chip 100 wide
    // allows 100 - 11.5 - 5 - 8 = 75.5, and a longer text is elided when drawn.
    const double textWidth = std::min(metrics.horizontalAdvance(text()), frame.width() - wideSymbolSize - wideSymbolGap - 8);
    const double content = wideSymbolSize + wideSymbolGap + textWidth;
    // Symbol and text are centred together as one block. In a chip 100 wide with a text of 40, the
    // block is 56.5 wide and starts at 50 - 28.25 = 21.75.
    const double left = frame.center().x() - content / 2;
    const QRectF symbolFrame(left, frame.center().y() - wideSymbolSize / 2 - 2, wideSymbolSize + 4, wideSymbolSize + 4);
    paintSymbol(painter, symbolFrame.adjusted(-2, 0, -2, 0), m_symbol, wideSymbolSize, ink);
    const QRectF textFrame(left + wideSymbolSize + wideSymbolGap, frame.top(), textWidth, frame.height());
    painter.drawText(textFrame, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, textFrame.width()));
}

// MARK: Chip rows

ShapePresetRow::ShapePresetRow(Binding<RingAppearance> appearance, QWidget* parent)
    : QWidget(parent), m_appearance(std::move(appearance)) {
    QHBoxLayout* layout = chipLayout(this);
    for (const RingAppearance::ShapePreset preset : allCases<RingAppearance::ShapePreset>()) {
        auto* chip = new AppearanceChip(AppearanceChip::Kind::compact, label(preset), QString(), this);
        connect(chip, &QAbstractButton::clicked, this, [this, preset] {
            // Reads the appearance at the moment of the click, so the preset is applied to the
            // current values and not to those from when the row was built.
            m_appearance.write(m_appearance.read().applyingShape(preset));
        });
        layout->addWidget(chip);
        m_chips.push_back(chip);
    }
    layout->addStretch(1);
    refresh();
}

void ShapePresetRow::refresh() {
    // Empty when the appearance fits no preset, and then no chip is selected.
    const std::optional<RingAppearance::ShapePreset> matching = m_appearance.read().matchingShapePreset();
    const auto presets = allCases<RingAppearance::ShapePreset>();
    for (size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setSelected(matching && *matching == presets[i]);
    }
}

LabelDisplayPickerRow::LabelDisplayPickerRow(Binding<RingAppearance::LabelDisplay> selection, QWidget* parent)
    : QWidget(parent), m_selection(std::move(selection)) {
    QHBoxLayout* layout = chipLayout(this);
    for (const RingAppearance::LabelDisplay display : allCases<RingAppearance::LabelDisplay>()) {
        auto* chip = new AppearanceChip(AppearanceChip::Kind::wide, label(display), symbol(display), this);
        chip->setObjectName(QStringLiteral("settings.appearance.labelDisplay.") + toText(display));
        connect(chip, &QAbstractButton::clicked, this, [this, display] { m_selection.write(display); });
        // Equal stretch for each chip, so they divide the row evenly whatever their texts.
        layout->addWidget(chip, 1);
        m_chips.push_back(chip);
    }
    refresh();
}

void LabelDisplayPickerRow::refresh() {
    const RingAppearance::LabelDisplay current = m_selection.read();
    // The chips were created in this same order, so index i stands for the same choice in both
    // lists.
    const auto displays = allCases<RingAppearance::LabelDisplay>();
    for (size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setSelected(displays[i] == current);
    }
}

BackgroundPickerRow::BackgroundPickerRow(Binding<RingAppearance::Background> selection, QWidget* parent)
    : QWidget(parent), m_selection(std::move(selection)) {
    QHBoxLayout* layout = chipLayout(this);
    const std::pair<RingAppearance::Background, std::pair<QString, QString>> choices[] = {
        {RingAppearance::Background::plate, {L("板あり"), QStringLiteral("rectangle.fill")}},
        {RingAppearance::Background::transparent, {L("透明"), QStringLiteral("square.dashed")}},
    };
    for (const auto& [value, look] : choices) {
        auto* chip = new AppearanceChip(AppearanceChip::Kind::wide, look.first, look.second, this);
        // A structured binding cannot be captured by its plain name before C++20, hence the
        // init-capture. The copy also outlives the local array.
        connect(chip, &QAbstractButton::clicked, this, [this, value = value] { m_selection.write(value); });
        layout->addWidget(chip, 1);
        m_chips.push_back(chip);
    }
    refresh();
}

void BackgroundPickerRow::refresh() {
    const RingAppearance::Background current = m_selection.read();
    // The indices follow the order of `choices` in the constructor; reordering that array means
    // changing these two lines as well.
    m_chips[0]->setSelected(current == RingAppearance::Background::plate);
    m_chips[1]->setSelected(current == RingAppearance::Background::transparent);
}

// MARK: Text

AppearanceText::AppearanceText(const QString& text, double size, double opacity, double extraLineSpacing, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(withEmojiFallback(Typography::font(size))),
      m_colour(withOpacity(LurelColors::textOnLight, opacity)), m_extra(extraLineSpacing) {
    // The text is painted by hand, so a screen reader knows it only through this name.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    // Makes layouts ask heightForWidth(), so that the widget grows taller when a narrower width
    // wraps the text onto more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AppearanceText::setText(const QString& text) {
    if (text != m_text) {
        m_text = text;
        // No real width equals -1, so the next heightForWidth() measures the new text. This has to
        // precede updateGeometry(), which makes the layout ask again.
        m_measuredWidth = -1;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
}

namespace {

// Lays the text out in `width`; the height it takes, with the extra spacing between lines.
double layOut(QTextLayout& layout, double width, double extra) {
    QTextOption option;
    // Breaks between words, and inside a word only when it does not fit a line by itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // At least one point wide, so a widget that has no width yet still gets a valid line
        // width.
        line.setLineWidth(std::max(1.0, width));
        // The extra goes between lines, not above the first or below the last: three lines of 14
        // with an extra of 1.5 take 3 × 14 + 2 × 1.5 = 45.
        if (!first) {
            y += extra;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

} // namespace

int AppearanceText::heightForWidth(int width) const {
    // Remembers the height for one width only; another width, or a new text, leads to a fresh
    // layout.
    if (width != m_measuredWidth) {
        QTextLayout layout(m_text, m_font);
        m_measuredHeight = int(std::ceil(layOut(layout, width, m_extra)));
        m_measuredWidth = width;
    }
    return m_measuredHeight;
}

QSize AppearanceText::sizeHint() const {
    const int width = 360;
    return {width, heightForWidth(width)};
}

QSize AppearanceText::minimumSizeHint() const {
    // Measured at the current width, so the minimum height follows the real wrapping; the
    // preferred 360 stands in while there is no width.
    return {40, heightForWidth(width() > 0 ? width() : 360)};
}

void AppearanceText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QTextLayout layout(m_text, m_font);
    // Uses the same helper and values as heightForWidth(), so the painted lines break where they
    // were measured.
    layOut(layout, width(), m_extra);
    painter.setPen(m_colour);
    layout.draw(&painter, QPointF(0, 0));
}

AppearanceNote::AppearanceNote(const QString& text, QWidget* parent)
    : AppearanceText(text, TextSize::rowSubtitle, 0.42, 1.5, parent) {}

// MARK: Slider

double AppearanceSlider::stepped(double value, RingAppearance::Range range, double step, int steps) {
    // Without a usable step the value is only brought into the range.
    if (step <= 0 || steps == 0) {
        return range.clamp(value);
    }
    // Onto the readout's grid first: a value between two steps goes to the next one in the key's way.
    constexpr double tolerance = 1e-6;
    // Counts steps from the low end. With a low end of 0.5, a step of 0.05 and a value of 0.62
    // this is 2.4: one step up goes from 2 to 3, giving 0.65, and one step down goes from 3 to 2,
    // giving 0.60.
    const double units = (range.clamp(value) - range.low) / step;
    // The tolerance absorbs binary error: a value lying on step 3 may come out as 2.9999999996. A
    // bare floor would make that 2, and one step up would land on step 3 again, leaving the value
    // where it was.
    const double from = steps > 0 ? std::floor(units + tolerance) : std::ceil(units - tolerance);
    const double moved = range.low + (from + steps) * step;
    constexpr double grain = 1e9; // no binary remainder in what is stored (0.85 + 0.16, not 1.0100000000000002)
    return range.clamp(std::round(moved * grain) / grain);
}

AppearanceSlider::AppearanceSlider(const QString& title, Binding<double> value, RingAppearance::Range range,
                                   std::function<QString(double)> format, double keyStep, QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_range(range), m_format(std::move(format)), m_keyStep(keyStep) {
    // A static initialiser runs once per process, so the factory is installed with the first
    // slider and not again for later ones.
    static const bool readerView = (QAccessible::installFactory(sliderTrackFactory), true);
    Q_UNUSED(readerView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::small);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(Insets::none);
    header->addWidget(textLabel(title, Typography::font(TextSize::field), 0.75, this));
    header->addStretch(1);
    m_readout = textLabel(QString(), Typography::font(TextSize::caption, QFont::Medium, Typography::Design::monospaced), 0.5, this);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_readout);
    layout->addLayout(header);
    // Keys step the stored value itself, not the handle's position, so rounding to positions does
    // not enter; refresh() then moves the handle to match.
    m_slider = new AppearanceSliderTrack([this](int steps) {
        m_value.write(stepped(m_value.read(), m_range, m_keyStep, steps));
        refresh();
    }, this);
    // Focus comes by Tab or click but not by the wheel. Wheel focus would let a turn of the wheel
    // claim the slider and defeat the check in wheelEvent().
    m_slider->setFocusPolicy(Qt::StrongFocus);
    m_slider->setRange(0, positions);
    m_slider->setAccessibleName(title);
    constexpr int sliderHeight = 16;
    m_slider->setFixedHeight(sliderHeight);
    QPalette palette = m_slider->palette();
    palette.setColor(QPalette::Highlight, withOpacity(LurelColors::textOnLight, 0.55));
    m_slider->setPalette(palette);
    layout->addWidget(m_slider);
    // Only the person moves the slider: refresh() sets it with its signals blocked.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // The handle's position is a fraction of the range: half way along 0.5 to 1.5 gives 0.5 +
        // 0.5 × 1 = 1.0.
        const double fraction = double(position) / positions;
        m_value.write(m_range.clamp(m_range.low + fraction * (m_range.high - m_range.low)));
        refresh();
    });
    refresh();
}

void AppearanceSlider::refresh() {
    const double value = m_value.read();
    m_readout->setText(m_format(value));
    const double span = m_range.high - m_range.low;
    // A range without extent puts the handle at the start instead of dividing by zero. A stored
    // value outside the range shows at the nearer end, though the readout still shows it as
    // stored.
    const double fraction = span > 0 ? (m_range.clamp(value) - m_range.low) / span : 0;
    // Unblocked, setValue() would run the valueChanged handler and overwrite the exact stored
    // value with the one rounded to a handle position.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(int(std::lround(fraction * positions)));
}

QString AppearanceSlider::valueText() const {
    return m_readout->text();
}

double AppearanceSlider::shownNumber(double value) const {
    static const QRegularExpression number(QStringLiteral("[-+]?[0-9]+(\\.[0-9]+)?"));
    // Takes the first number in the formatted text: a format that turns 0.85 into "85%" gives 85.
    // A text without digits falls back to the raw value.
    const QRegularExpressionMatch found = number.match(m_format(value));
    return found.hasMatch() ? found.captured().toDouble() : value;
}

AppearanceSlider::Shown AppearanceSlider::shown() const {
    const double low = shownNumber(m_range.low);
    // The step is the difference between two readouts, so a constant offset in the format cancels
    // out. For 0.5 to 1.5 shown as percentages with a key step of 0.05, the range is 50 to 150 and
    // the step 55 - 50 = 5.
    return {shownNumber(m_value.read()), low, shownNumber(m_range.high),
            m_keyStep > 0 ? shownNumber(m_range.low + m_keyStep) - low : 0};
}

void AppearanceSlider::setShown(double number) {
    const Shown now = shown();
    const double span = now.high - now.low;
    // Equal readouts at both ends would divide by zero below, so such a slider, like a number that
    // is not finite, leaves the value alone.
    if (!std::isfinite(number) || span == 0) {
        return;
    }
    // The texts are linear in the value: the readout's ends stand for the range's.
    const double value = m_range.low + (number - now.low) / span * (m_range.high - m_range.low);
    // Snaps to the nearest key step. With the range 0.5 to 1.5 shown as 50 to 150 and a step of
    // 0.05, a request for 82 becomes 0.82, which is 6.4 steps, rounded to 6 and stored as 0.80.
    // Without a key step the value is stored unsnapped.
    const double units = m_keyStep > 0 ? std::round((value - m_range.low) / m_keyStep) : 0;
    constexpr double grain = 1e9; // as stepped(): no binary remainder in what is stored
    const double snapped = m_keyStep > 0 ? std::round((m_range.low + units * m_keyStep) * grain) / grain : value;
    // The clamp comes last because the reader's number may lie outside the range, and because
    // rounding to a step can overshoot a high end that is not on the grid.
    m_value.write(m_range.clamp(snapped));
    refresh();
}

// MARK: Toggle

AppearanceToggle::AppearanceToggle(const QString& title, Binding<bool> isOn, QWidget* parent)
    : QWidget(parent), m_isOn(std::move(isOn)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(textLabel(title, Typography::font(TextSize::field), 0.75, this));
    layout->addStretch(1);
    m_toggle = new SwitchToggle(m_isOn.read(), title, title, withOpacity(LurelColors::textOnLight, 0.55), this);
    connect(m_toggle, &SwitchToggle::toggleRequested, this, [this](bool on) {
        m_isOn.write(on);
        // Sets the switch from the binding, so it shows what is actually held even if the write
        // did not take.
        refresh();
    });
    layout->addWidget(m_toggle);
}

void AppearanceToggle::refresh() {
    m_toggle->setOn(m_isOn.read());
}

// MARK: Stepper

AppearanceStepper::AppearanceStepper(const QString& title, Binding<int64_t> value, int64_t low, int64_t high,
                                     int64_t step, const QString& unit, QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_low(low), m_high(high), m_step(step), m_unit(unit) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(textLabel(title, Typography::font(TextSize::field), 0.75, this));
    layout->addStretch(1);
    m_readout = textLabel(QString(), Typography::font(TextSize::caption, QFont::Medium, Typography::Design::monospaced), 0.55, this);
    layout->addWidget(m_readout);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(Insets::none);
    arrows->setSpacing(Gap::none);
    const QColor ink = withOpacity(LurelColors::textOnLight, 0.7);
    m_up = new GlyphButton(QStringLiteral("chevron.up"), 9, ink, this);
    m_down = new GlyphButton(QStringLiteral("chevron.down"), 9, ink, this);
    // The buttons show only a glyph, so the title in the name tells a screen reader which setting
    // the arrow changes.
    m_up->setAccessibleName(title + QStringLiteral(" +"));
    m_down->setAccessibleName(title + QStringLiteral(" −"));
    for (GlyphButton* button : {m_up, m_down}) {
        constexpr QSize arrowSize{18, 11};
        button->setFixedSize(arrowSize);
        arrows->addWidget(button);
    }
    layout->addLayout(arrows);
    connect(m_up, &QAbstractButton::clicked, this, [this] { stepBy(true); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { stepBy(false); });
    refresh();
}

void AppearanceStepper::stepBy(bool up) {
    // An empty result means there is no step to take; nothing is written then, and the readout is
    // simply read again.
    if (const std::optional<int64_t> next = AppearancePaneModel::stepped(m_value.read(), m_low, m_high, m_step, up)) {
        m_value.write(*next);
    }
    refresh();
}

void AppearanceStepper::refresh() {
    // The unit follows the number directly, so 12 with "px" reads "12px"; a unit that needs a
    // space must bring its own.
    m_readout->setText(QString::number(m_value.read()) + m_unit);
}

QString AppearanceStepper::valueText() const {
    return m_readout->text();
}

} // namespace tessarune
