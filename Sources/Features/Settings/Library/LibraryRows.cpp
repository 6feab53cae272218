/*
 * Builds the parts a library section is put together from: the move-to-group menu, the add row,
 * the placeholder of an empty list, and the titled block that holds them. The menu's entries are
 * worked out by LibraryGroups; the code here turns each into an action and passes a pick to one of
 * two callbacks. The widgets draw their own backings and store no library data. A section hands
 * out its row layout and add row for the caller to fill and connect, and shows whatever count it
 * was last given.
 */
#include "Features/Settings/Library/LibraryRows.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Utilities/Localization.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace tessarune {

namespace {

QColor ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}

} // namespace

// MARK: - Move-to-group menu

QIcon symbolMenuIcon(const QString& symbol) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is allocated in device pixels but painted in 16 × 16 logical units: at a ratio of
    // 2 it holds 32 × 32 pixels. Setting the ratio before the painter starts is what lets the
    // drawing below use logical sizes.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(0, 0, 16, 16), symbol, 11, ink(0.75));
    return QIcon(pixmap);
}

// The order, titles and symbols all come from LibraryGroups::moveMenu. Both callbacks may be empty
// and are copied into the connections; `menu` is the connections' context, so they end with it.
void fillMoveToGroupMenu(QMenu* menu, const std::vector<QString>& groups, const std::optional<QString>& current,
                         std::function<void(std::optional<QString>)> onPick, std::function<void()> onNew) {
    for (const LibraryGroups::MenuEntry& entry : LibraryGroups::moveMenu(groups, current)) {
        if (entry.kind == LibraryGroups::MenuEntry::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(symbolMenuIcon(entry.symbol), entry.title);
        // An icon cannot be read back as a symbol, so its name is kept on the action. The menu
        // still shows the title, which was set explicitly.
        item->setIconText(entry.symbol);
        if (entry.kind == LibraryGroups::MenuEntry::Kind::newGroup) {
            QObject::connect(item, &QAction::triggered, menu, [onNew] {
                if (onNew) {
                    onNew();
                }
            });
        } else {
            // The checkmark symbol is what marks an entry as the current one here. A click on a
            // checkable action still emits triggered, so picking it reaches onPick too.
            if (entry.symbol == QStringLiteral("checkmark")) {
                item->setCheckable(true);
                item->setChecked(true);
            }
            QObject::connect(item, &QAction::triggered, menu, [onPick, group = entry.group] {
                if (onPick) {
                    onPick(group); // also the group the action is in already
                }
            });
        }
    }
}

// MARK: - Add row, empty row, section

LibraryAddRow::LibraryAddRow(const QString& title, QWidget* parent) : HoverButton(parent) {
    setText(title);
    setAccessibleName(title);
    // Fixed in both directions, so a layout gives the row exactly its sizeHint and does not
    // stretch it across the section.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Left inset 13, plus sign 12, gap 7, title, right inset 13: a title 60 wide gives 105. paintEvent
// places its parts by the same numbers, so change both together.
QSize LibraryAddRow::sizeHint() const {
    const QFontMetrics metrics(Typography::font(TextSize::sectionTitle));
    return {13 + 12 + 7 + metrics.horizontalAdvance(text()) + 13, 8 + metrics.height() + 8};
}

void LibraryAddRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::card, hovering() ? LurelColors::glassRowHover : LurelColors::glassFieldFill,
                 LurelColors::glassFieldStroke);
    paintSymbol(painter, QRectF(13, 0, 12, height()), QStringLiteral("plus"), 12, ink(0.62));
    painter.setFont(Typography::font(TextSize::sectionTitle));
    painter.setPen(ink(0.62));
    // The title starts at x = 32, after inset, plus and gap. Its box runs to the right edge, so at
    // the hinted width it has the 13 of the right inset to spare.
    painter.drawText(QRect(13 + 12 + 7, 0, width() - 13 - 12 - 7, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

LibraryEmptyRow::LibraryEmptyRow(const QString& text, QWidget* parent)
    : QWidget(parent), m_label(plainLabel(text, TextSize::field, 0.48, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::card);
    layout->addWidget(m_label);
}

QString LibraryEmptyRow::text() const {
    return m_label->text();
}

void LibraryEmptyRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::card, LurelColors::glassFieldFill);
}

namespace {

// The 8 × 8 square that stands on the heading's baseline.
class SectionMarker : public QWidget {
public:
    static constexpr int side = 8;
    explicit SectionMarker(QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::marker, LurelColors::textOnLight);
    }
};

} // namespace

LibrarySection::LibrarySection(const QString& title, const QString& addTitle, QWidget* parent)
    : QWidget(parent), m_rows(new QVBoxLayout), m_add(new LibraryAddRow(addTitle, this)) {
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::control);
    auto* header = new QHBoxLayout;
    header->setSpacing(Gap::header);
    auto* marker = new SectionMarker(this);
    auto* heading = plainLabel(title, TextSize::groupTitle, 1.0, this, QFont::DemiBold);
    heading->setWordWrap(false);
    m_count = plainLabel(QString(), TextSize::label, 0.5, this);
    m_count->setWordWrap(false);
    // The three hang from the header's top on the heading's baseline: the count is set down onto it,
    // and the marker stands on it, reaching one point below.
    const int baseline = QFontMetrics(heading->font()).ascent();
    // With a heading ascent of 16 and a count ascent of 11, the count moves down 5. The marker
    // moves down 16 + 1 - 8 = 9 and so covers 9 to 17, one past the baseline.
    const QMargins countDrop(0, baseline - QFontMetrics(m_count->font()).ascent(), 0, 0);
    const QMargins markerDrop(0, baseline + 1 - SectionMarker::side, 0, 0);
    m_count->setContentsMargins(countDrop);
    auto* markerColumn = new QVBoxLayout;
    markerColumn->setContentsMargins(markerDrop);
    markerColumn->addWidget(marker);
    markerColumn->addStretch(1);
    header->addLayout(markerColumn);
    // Top alignment matters for both labels: centred in the header's height, they would no longer
    // match the drops measured from its top.
    header->addWidget(heading, 0, Qt::AlignTop);
    header->addWidget(m_count, 0, Qt::AlignTop);
    header->addStretch(1);
    layout->addLayout(header);
    m_rows->setContentsMargins(Insets::none);
    m_rows->setSpacing(Gap::icon);
    layout->addLayout(m_rows);
    layout->addSpacing(1);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    // Needs m_count, which is created in the body above and not in the initializer list.
    setCount(0);
}

// The number is written in plain digits without group separators, whatever the locale; only the
// suffix is localized.
void LibrarySection::setCount(int count) {
    m_count->setText(QString::number(count) + L("件"));
}

QString LibrarySection::countText() const {
    return m_count->text();
}

} // namespace tessarune
