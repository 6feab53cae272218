/*
 * Draws the closed face of a dropdown and turns keys and screen reader actions into clicks. The
 * setters store the title, symbol and metrics and ask for a repaint; layout() then divides the
 * width among symbol, title, rule and chevron. Both paintEvent() and shownTitle() go through
 * layout(), so the title is cut to the very width it is drawn in. The face holds no options and
 * opens nothing itself: Return, Alt+Down and the accessible actions all end in click(), for
 * whoever listens to the button.
 */
#include "DesignSystem/Components/DropdownChrome.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tessarune {

namespace {

const QString chevronSymbol = QStringLiteral("chevron.up.chevron.down");

// The face as a screen reader meets it: a combo box named by its label, whose value (and read-only
// text) is the shown choice; pressing it or showing its menu opens the list, as a click does.
class DropdownFaceAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DropdownFaceAccessible(DropdownChrome* face)
        : QAccessibleWidget(face, QAccessible::ComboBox) {}

    // The cast holds because dropdownFaceFactory() makes this interface for a DropdownChrome only.
    DropdownChrome* face() const { return static_cast<DropdownChrome*>(widget()); }

    // QAccessibleWidget knows nothing of the text interface, so it has to be handed out here. The
    // static_cast matters: with two base classes, the pointer to the text part differs from this,
    // and the void* carries no type to correct it later.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        switch (type) {
        case QAccessible::Name:
            return face()->spokenName();
        case QAccessible::Value:
            return face()->title();
        default:
            return QAccessibleWidget::text(type);
        }
    }
    QStringList actionNames() const override {
        // The face's two actions come first, before those the base class offers.
        return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() || action == showMenuAction()) {
            face()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // The shown choice, read only.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // A negative end means up to the end of the text, and offsets out of range are clamped. For a
    // title of 5 characters, (2, -1) gives the last three, and (4, 2) gives an empty string,
    // because end is raised to start.
    QString text(int start, int end) const override {
        const QString value = face()->title();
        start = std::clamp(start, 0, int(value.size()));
        end = end < 0 ? int(value.size()) : std::clamp(end, start, int(value.size()));
        return value.mid(start, end - start);
    }
    int characterCount() const override { return int(face()->title().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

QAccessibleInterface* dropdownFaceFactory(const QString&, QObject* object) {
    if (auto* face = qobject_cast<DropdownChrome*>(object)) {
        return new DropdownFaceAccessible(face);
    }
    // Null tells Qt to try the other installed factories, so other widgets keep their usual
    // interfaces.
    return nullptr;
}

// Key and modifiers are written in hexadecimal, the form in which Qt's key constants are listed.
QString described(const QKeyEvent& event) {
    return QStringLiteral("key %1 modifiers %2%3")
        .arg(event.key(), 0, 16)
        .arg(int(event.modifiers()), 0, 16)
        .arg(event.isAutoRepeat() ? QStringLiteral(" (repeat)") : QString());
}

} // namespace

const Logger& dropdownLog() {
    static const Logger logger = AppLog::make(QStringLiteral("dropdown"), QtInfoMsg);
    return logger;
}

// The tables are function statics, so the pointer kept in m_metrics stays valid for as long as
// faces exist.
const DropdownChrome::Metrics& DropdownChrome::regularMetrics() {
    // The parts stand in one line of the content height (the symbol frame and the title's line).
    static const Metrics metrics{paddingX, paddingY, spacing, symbolFrameWidth, minimumGap, chevronPadding, 12,
                                 16, radius, 12.5, 12, 10};
    return metrics;
}

const DropdownChrome::Metrics& DropdownChrome::compactMetrics() {
    static const Metrics metrics{8, 4, 5, 12, 5, 5, 9, 14, 7, 11, 10, 8};
    return metrics;
}

// Works from both ends: the symbol is laid from the left, chevron and rule from the right, and the
// title takes what remains. With width 200, paddingX 8, symbolFrameWidth 12, spacing 5,
// chevronWidth 9, chevronPadding 5 and minimumGap 5, the symbol starts at 8, the title at 25, the
// chevron at 183 and the rule at 178. The title ends at 173, so it is 148 wide.
DropdownChrome::Layout DropdownChrome::layout(const QSizeF& size, bool hasSymbol, const Metrics& m) {
    Layout result;
    const double top = m.paddingY;
    const double height = std::max(0.0, size.height() - 2 * m.paddingY);
    double x = m.paddingX;
    if (hasSymbol) {
        result.symbol = QRectF(x, top, m.symbolFrameWidth, height);
        x += m.symbolFrameWidth + m.spacing;
    }
    // On a face too narrow for everything the chevron stops at the title's left edge instead of
    // running over the symbol.
    const double chevronLeft = std::max(x, size.width() - m.paddingX - m.chevronWidth);
    result.chevron = QRectF(chevronLeft, top, m.chevronWidth, height);
    const double ruleX = chevronLeft - m.chevronPadding;
    result.rule = QRectF(ruleX, top + 1, 1, std::max(0.0, height - 2));
    // The title ends at least minimumGap before the chevron's padding.
    const double titleRight = std::max(x, ruleX - m.minimumGap);
    // titleRight is never less than x, so the width falls to 0 at worst and never below.
    result.title = QRectF(x, top, titleRight - x, height);
    return result;
}

// A placeholder fades the symbol and title only; hovering changes the fill and stroke only. The
// two can therefore combine freely.
DropdownChrome::Look DropdownChrome::look(bool isPlaceholder, bool hovering) {
    using namespace LurelColors;
    return Look{
        withOpacity(textOnLight, isPlaceholder ? 0.4 : 0.78),
        withOpacity(textOnLight, isPlaceholder ? 0.45 : 1.0),
        withOpacity(textOnLight, 0.55),
        withOpacity(textOnLight, 0.12),
        hovering ? glassRowHover : glassFieldFill,
        withOpacity(textOnLight, hovering ? 0.26 : 0.18),
    };
}

QFont DropdownChrome::titleFont(const Metrics& metrics) {
    return withEmojiFallback(Typography::font(metrics.titleSize, QFont::Medium));
}
QFont DropdownChrome::symbolFont(const Metrics& metrics) {
    return Typography::font(metrics.symbolSize, QFont::Medium);
}
QFont DropdownChrome::chevronFont(const Metrics& metrics) {
    return Typography::font(metrics.chevronSize, QFont::DemiBold);
}

DropdownChrome::DropdownChrome(QWidget* parent)
    : HoverButton(parent) {
    static std::once_flag installed;
    // Factories are registered for the whole process, so the first face does it for all later
    // ones.
    std::call_once(installed, [] { QAccessible::installFactory(dropdownFaceFactory); });
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setShape(this, radius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DropdownChrome::setCompact(bool compact) {
    m_metrics = compact ? &compactMetrics() : &regularMetrics();
    // The focus ring keeps its own copy of the corner shape, so it must follow the radius of the
    // chosen metrics.
    FocusRing::setShape(this, m_metrics->radius);
    updateGeometry();
    update();
}

void DropdownChrome::setSystemImage(std::optional<QString> systemImage) {
    m_systemImage = std::move(systemImage);
    update();
}

void DropdownChrome::setTitle(const QString& title, bool isPlaceholder) {
    m_title = title;
    m_isPlaceholder = isPlaceholder;
    // The title's width is part of sizeHint(), so the layout has to ask again.
    updateGeometry();
    update();
}

void DropdownChrome::setLabel(const QString& label) {
    m_label = label;
}

void DropdownChrome::keyPressEvent(QKeyEvent* event) {
    dropdownLog().debug(QStringLiteral("Face %1: press of %2, down %3").arg(spokenName(), described(*event)).arg(isDown()));
    // Alt+Down opens a list from the keyboard, as in any combo box; Space and Return press the face.
    // Only a fresh press does: a held key repeating here would open the list again each time it closes.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
        ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier)) {
        if (!event->isAutoRepeat()) {
            click();
        }
        // A repeat is swallowed here too, rather than passed on to the base class.
        return;
    }
    // Space comes this way: the button goes down on the press and clicks on the release, which is
    // why both log lines record the down state.
    HoverButton::keyPressEvent(event);
}

void DropdownChrome::keyReleaseEvent(QKeyEvent* event) {
    dropdownLog().debug(QStringLiteral("Face %1: release of %2, down %3").arg(spokenName(), described(*event)).arg(isDown()));
    HoverButton::keyReleaseEvent(event);
}

void DropdownChrome::focusInEvent(QFocusEvent* event) {
    dropdownLog().debug(QStringLiteral("Face %1: focus in (reason %2)").arg(spokenName()).arg(int(event->reason())));
    HoverButton::focusInEvent(event);
}

void DropdownChrome::focusOutEvent(QFocusEvent* event) {
    // Read before the base class runs, because losing the focus makes a button drop its press;
    // afterwards the two states can be compared.
    const bool wasDown = isDown();
    HoverButton::focusOutEvent(event);
    dropdownLog().debug(QStringLiteral("Face %1: focus out (reason %2)%3")
                            .arg(spokenName())
                            .arg(int(event->reason()))
                            .arg(wasDown && !isDown() ? QStringLiteral(", its press dropped") : QString()));
}

QString DropdownChrome::shownTitle() const {
    const Layout parts = layout(QSizeF(size()), m_systemImage.has_value(), *m_metrics);
    // One line: line breaks in outside text read as spaces.
    QString line = m_title;
    line.replace(u'\n', u' ');
    // Elided against the current size, so the result changes with the widget's width.
    return QFontMetricsF(titleFont(*m_metrics)).elidedText(line, Qt::ElideRight, parts.title.width());
}

// Adds up the same parts layout() takes away, so at this width the title fits whole.
QSize DropdownChrome::sizeHint() const {
    const Metrics& m = *m_metrics;
    const double titleWidth = QFontMetricsF(titleFont(*m_metrics)).horizontalAdvance(m_title);
    const double width = 2 * m.paddingX + (m_systemImage ? m.symbolFrameWidth + m.spacing : 0) + titleWidth +
                         m.minimumGap + m.chevronPadding + m.chevronWidth;
    return {int(std::ceil(width)), int(m.contentHeight + 2 * m.paddingY)};
}

// Room for the chevron and the gaps alone: the title may shrink to nothing, and shownTitle() cuts
// it on the way.
QSize DropdownChrome::minimumSizeHint() const {
    const Metrics& m = *m_metrics;
    return {int(2 * m.paddingX + m.chevronPadding + m.chevronWidth + m.minimumGap), int(m.contentHeight + 2 * m.paddingY)};
}

void DropdownChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(m_isPlaceholder, hovering());
    const QRectF bounds(rect());
    const Metrics& m = *m_metrics;
    paintBacking(painter, bounds, m.radius, colours.fill, colours.stroke);
    const Layout parts = layout(bounds.size(), m_systemImage.has_value(), m);
    // The symbol rectangle is set only when there is a system image, so m_systemImage can be read
    // without another test.
    if (parts.symbol) {
        paintSymbol(painter, *parts.symbol, *m_systemImage, Typography::pixelSize(symbolFont(m)), colours.symbol);
    }
    painter.setFont(titleFont(m));
    painter.setPen(colours.title);
    // shownTitle() has already cut the text, so the painter only aligns it.
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    painter.fillRect(parts.rule, colours.rule);
    paintSymbol(painter, parts.chevron, chevronSymbol, Typography::pixelSize(chevronFont(m)), colours.chevron);
}

} // namespace tessarune
