/*
 * Draws the category chips and runs a tab where a search field and those chips decide which
 * symbols a grid shows. Search text and category both lead to one refresh, which works out the
 * visible names anew and brings the chips, the grid and the empty notice into line with them. The
 * tab gives the grid a count and callbacks that look names up by index in the current list. A
 * click goes out as a signal, and the highlight moves only once the owner hands back a new current
 * icon.
 */
#include "Features/Settings/Choosers/SymbolsTab.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SidewaysStrip.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/SymbolGlyphs.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/IconPickerModel.hpp"
#include "Features/Settings/Choosers/SymbolKeywords.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarune {

namespace {

IconGridView::Layout symbolGridLayout() {
    IconGridView::Layout layout; // eight square cells a row
    layout.cellWidth = layout.cellHeight;
    return layout;
}

} // namespace

// The number of symbols is taken once, here, and does not follow later changes. The focus ring is
// marked as drawn by the control because paintEvent paints it.
SymbolChip::SymbolChip(SymbolCategory category, QWidget* parent)
    : QAbstractButton(parent), m_category(category), m_title(SymbolCategories::title(category)),
      m_count(QString::number(SymbolCategories::symbols(category).size())) {
    ClickChoice::make(this, ClickChoice::Kind::radio);
    setAccessibleName(m_title);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setDrawnByControl(this);
}

// A click does not toggle the chip, since nextCheckState is empty; the tab's refresh calls this
// instead. The button's checked state is set together with m_selected, which is the one paintEvent
// reads.
void SymbolChip::setSelected(bool selected) {
    if (m_selected != selected) {
        m_selected = selected;
        setChecked(selected);
        update();
    }
}

QSize SymbolChip::sizeHint() const {
    const QFontMetricsF title(Typography::font(TextSize::rowSubtitle, QFont::Medium));
    const QFontMetricsF count(Typography::font(TextSize::footnote, QFont::Normal, Typography::Design::monospaced));
    // Side margins of 9 and a gap of 5 between the texts: a title 40.2 wide and a count 14.1 wide
    // make 77.3, rounded up to 78 so that neither text is cut.
    const double width = 9 + title.horizontalAdvance(m_title) + 5 + count.horizontalAdvance(m_count) + 9;
    const double height = 4 + qMax(title.height(), count.height()) + 4;
    return {qCeil(width), qCeil(height)};
}

void SymbolChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    paintBacking(painter, frame, frame.height() / 2,
                 m_selected ? LurelColors::glassSelectionFill : LurelColors::glassControlFill);
    if (hasFocus()) {
        paintFocusRing(painter, frame, frame.height() / 2);
    }
    const QFont titleFont = Typography::font(TextSize::rowSubtitle, QFont::Medium);
    const QFont countFont = Typography::font(TextSize::footnote, QFont::Normal, Typography::Design::monospaced);
    // The fonts and the offsets 9 and 5 repeat those in sizeHint and must change together with
    // them, or the count is clipped or sits off balance.
    const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(m_title);
    painter.setFont(titleFont);
    painter.setPen(m_selected ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.62));
    painter.drawText(QRectF(9, 0, titleWidth + 1, frame.height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    painter.setFont(countFont);
    painter.setPen(withOpacity(LurelColors::textOnLight, m_selected ? 0.7 : 0.38));
    painter.drawText(QRectF(9 + titleWidth + 5, 0, frame.width(), frame.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_count);
}

SymbolsTab::SymbolsTab(LurelIcon currentIcon, QWidget* parent) : QWidget(parent), m_current(std::move(currentIcon)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::header);

    m_search = new SearchField(loc("記号を検索 (例: doc, arrow)"), this);
    m_search->setObjectName(A11y::settings::iconPickerSearch);
    m_search->lineEdit()->setAccessibleName(loc("記号を検索 (例: doc, arrow)"));
    layout->addWidget(m_search);

    m_chipRow = new QScrollArea(this);
    m_chipRow->setFrameShape(QFrame::NoFrame);
    m_chipRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipRow->setWidgetResizable(true);
    m_chipRow->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* chips = new QWidget;
    chips->setAutoFillBackground(false);
    auto* chipLayout = new QHBoxLayout(chips);
    chipLayout->setContentsMargins(Insets::focusRoom);
    chipLayout->setSpacing(Gap::caption);
    for (SymbolCategory category : SymbolCategories::allCases()) {
        auto* chip = new SymbolChip(category, chips);
        chipLayout->addWidget(chip);
        m_chips.push_back(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, category] { setCategory(category); });
    }
    chipLayout->addStretch(1);
    m_chipRow->setWidget(chips);
    // Measured only after the chips are in the layout, since the hint depends on them.
    m_chipRow->setFixedHeight(chips->sizeHint().height());
    makeSidewaysStrip(m_chipRow);
    layout->addWidget(m_chipRow);

    m_grid = new IconGridView(symbolGridLayout(), this);
    m_grid->setAccessibleName(L("シンボル"));
    m_grid->setObjectName(A11y::settings::iconPickerGrid);
    constexpr int gridHeight = 200;
    m_grid->setFixedHeight(gridHeight);
    // Indexes m_visible without a range check, so the grid's count must match the list; refresh
    // sets both. The name and the current icon are looked up while painting, so a repaint is
    // enough when the icon changes.
    m_grid->setPainter([this](QPainter& painter, const QRectF& cell, int index) {
        const QString& name = m_visible[index];
        const bool current = IconPickerModel::isCurrentSymbol(m_current, name);
        paintBacking(painter, cell, Radius::row, current ? LurelColors::glassSelectionFill : LurelColors::glassControlFill,
                     current ? LurelColors::ringLimeEdge : QColor(), 1.5);
        paintSymbol(painter, cell, name, 14,
                    current ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.78), false);
    });
    // Here and in the next two callbacks value() yields an empty string for an index past the end
    // of the list.
    m_grid->setTooltips([this](int index) { return m_visible.value(index); });
    m_grid->setCellNames([this](int index) { return SymbolKeywords::readableName(m_visible.value(index)); });
    m_grid->setCellSelected(
        [this](int index) { return IconPickerModel::isCurrentSymbol(m_current, m_visible.value(index)); });
    // Only reports the name. The highlight stays where it is until setCurrentIcon is called.
    connect(m_grid, &IconGridView::cellClicked, this, [this](int index) {
        if (index < m_visible.size()) {
            emit picked(m_visible[index]);
        }
    });
    layout->addWidget(m_grid);

    m_empty = new ResultEmptyState(QStringLiteral("questionmark.circle"), 22, 28, this);
    layout->addWidget(m_empty);

    connect(m_search, &SearchField::textChanged, this, [this] { refresh(); });
    // Reads the search field and updates the chips, the grid and the empty notice, so it has to
    // come after all of them are built. It also fills m_visible, which the first glyph request
    // below needs.
    refresh();
    // A glyph's first parse would cost a keystroke or a scroll its frame: the glyphs are parsed on
    // workers, the ones shown first ahead of the rest, and a cell draws once its glyph is in.
    watchGlyphs(SymbolGlyphs::shared().prepare(m_visible));
    watchGlyphs(SymbolGlyphs::shared().prepare(SymbolCategories::symbols(SymbolCategory::all)));
}

// Repaints the grid as glyphs arrive and once more at the end. A future that is already finished
// needs no watcher. Otherwise the watcher belongs to the tab, so it goes away with it, and deletes
// itself earlier if the work finishes first.
void SymbolsTab::watchGlyphs(const QFuture<void>& preparing) {
    if (preparing.isFinished()) {
        return;
    }
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::progressValueChanged, m_grid->viewport(), [this] { m_grid->viewport()->update(); });
    connect(watcher, &QFutureWatcher<void>::finished, watcher, [this, watcher] {
        m_grid->viewport()->update();
        watcher->deleteLater();
    });
    // Set after the connections so that no signal from the future is missed.
    watcher->setFuture(preparing);
}

// The visible names do not depend on the current icon, so a repaint moves the highlight without a
// refresh.
void SymbolsTab::setCurrentIcon(const LurelIcon& icon) {
    m_current = icon;
    m_grid->viewport()->update();
}

void SymbolsTab::setCategory(SymbolCategory category) {
    m_category = category;
    refresh();
}

// The one place that changes m_visible, called for a new search text and a new category alike.
// With no names the grid is hidden and the notice takes its place, with a text made for this
// query.
void SymbolsTab::refresh() {
    const QString query = m_search->text();
    m_visible = IconPickerModel::visibleSymbols(query, m_category);
    for (SymbolChip* chip : m_chips) {
        chip->setSelected(chip->category() == m_category);
    }
    m_chipRow->setVisible(IconPickerModel::showsChips(query));
    const bool empty = m_visible.isEmpty();
    m_grid->setVisible(!empty);
    m_empty->setVisible(empty);
    if (empty) {
        m_empty->setText(IconPickerModel::symbolEmptyText(query));
    }
    // The count has to follow every change of m_visible, because the cell painter trusts the
    // indexes it is given.
    m_grid->setCount(static_cast<int>(m_visible.size()));
}

} // namespace tessarune
