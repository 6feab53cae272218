/*
 * Shows the catalog's applications as a searchable grid and swaps it with a loading and an empty
 * state of the same height. The search text and the catalog's signals lead to refresh(), which
 * filters into m_visible, picks the state and gives the grid its new count. The grid then asks
 * back by index for painting, tooltips, names and selection, so m_visible and that count have to
 * change together. A click goes out as picked; the highlight moves when the caller answers with
 * setSelectedBundleID().
 */
#include "Features/Settings/Choosers/AppPickerGrid.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/AppChooserModel.hpp"
#include "Utilities/Localization.hpp"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSize>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tessarune {

namespace {

constexpr double iconSide = 34;
constexpr double nameHeight = 26;

IconGridView::Layout appGridLayout() {
    IconGridView::Layout layout;
    layout.columns = 5;
    layout.columnSpacing = 6;
    layout.rowSpacing = 8;
    // Adds up to 7 + 34 + 4 + 26 + 7 = 78. paintCell repeats the 7 above the icon and the 4 below
    // it, so change them together.
    layout.cellHeight = 7 + iconSide + 4 + nameHeight + 7;
    layout.paddingTop = 2;
    layout.paddingBottom = 2;
    layout.paddingSide = 1;
    return layout;
}

// At most two centred lines, the second cut with an ellipsis when the name needs more.
void drawName(QPainter& painter, const QRectF& frame, const QString& name, const QFont& font) {
    // The layout only finds the line breaks. The lines are drawn one by one below, because the
    // second may be replaced by a shortened text.
    QTextLayout layout(name, font);
    layout.setCacheEnabled(true);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    layout.beginLayout();
    QStringList lines;
    qsizetype consumed = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width decides how many characters the line takes, so it must be set before the start
        // and length are read.
        line.setLineWidth(frame.width());
        // The blank at a break is dropped, as it would push the centred text to one side.
        lines.append(name.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Text is left over after two lines. It is joined to the second line and the whole cut to the
    // frame's width, which puts the ellipsis at the end of that line. An empty name has no line to
    // extend.
    if (consumed < name.size() && !lines.isEmpty()) {
        lines.last() = metrics.elidedText(lines.last() + name.mid(consumed), Qt::ElideRight, frame.width());
    }
    // Only the frame's top, left and width are used; its height does not clip the lines.
    double y = frame.top();
    for (const QString& line : lines) {
        painter.drawText(QRectF(frame.left(), y, frame.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         line);
        y += metrics.height();
    }
}

} // namespace

// The catalog and the icon loader are kept as references and must outlive the widget.
AppPickerGrid::AppPickerGrid(AppCatalog& catalog, AppIconLoader& icons, std::optional<QString> selectedBundleID,
                             QWidget* parent)
    : QWidget(parent), m_catalog(catalog), m_icons(icons), m_selected(std::move(selectedBundleID)) {
    setObjectName(A11y::settings::appPicker);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::header);

    m_search = new SearchField(loc("アプリを検索 (例: ターミナル)"), this);
    m_search->lineEdit()->setObjectName(A11y::settings::appPickerSearch);
    m_search->lineEdit()->setAccessibleName(loc("アプリを検索 (例: ターミナル)"));
    m_reload = new GlyphButton(QStringLiteral("arrow.clockwise"), 10.5, withOpacity(LurelColors::textOnLight, 0.4));
    m_reload->setToolTip(loc("一覧を再取得"));
    m_reload->setAccessibleName(loc("一覧を再取得"));
    m_search->setTrailingWidget(m_reload);
    // The click goes straight to the catalog; this widget hears of the outcome through appsChanged
    // and loadingChanged below.
    connect(m_reload, &QAbstractButton::clicked, &m_catalog, &AppCatalog::refresh);
    layout->addWidget(m_search);

    m_loading = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->setSpacing(Gap::header);
    loadingLayout->addStretch(1);
    auto* spinner = new QProgressBar(m_loading);
    // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    constexpr QSize spinnerSize{60, 6};
    spinner->setFixedSize(spinnerSize);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(loc("アプリを読み込み中…"), m_loading);
    loadingText->setFont(Typography::font(TextSize::caption));
    QPalette palette = loadingText->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.45));
    loadingText->setPalette(palette);
    loadingLayout->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    // The loading, empty and grid states take the same place.
    constexpr int bodyHeight = 210;
    m_loading->setFixedHeight(bodyHeight);
    layout->addWidget(m_loading);

    m_empty = new ResultEmptyState(QStringLiteral("questionmark.app.dashed"), 22, 0, this);
    m_empty->setFixedHeight(bodyHeight);
    layout->addWidget(m_empty);

    m_grid = new IconGridView(appGridLayout(), this);
    m_grid->setAccessibleName(L("アプリ"));
    m_grid->setObjectName(A11y::settings::appPickerGrid);
    m_grid->setFixedHeight(bodyHeight);
    // This callback and the three after it read m_visible when the grid calls them, so they need
    // no renewal after a refresh.
    m_grid->setPainter([this](QPainter& painter, const QRectF& cell, int index) { paintCell(painter, cell, index); });
    m_grid->setTooltips([this](int index) { return m_visible.at(static_cast<size_t>(index)).bundleID; });
    // A reader says the name shown under the icon; the identifier is the cell's description.
    m_grid->setCellNames([this](int index) { return m_visible.at(static_cast<size_t>(index)).name; });
    m_grid->setCellSelected([this](int index) { return m_selected && *m_selected == m_visible.at(static_cast<size_t>(index)).bundleID; });
    connect(m_grid, &IconGridView::cellClicked, this, [this](int index) {
        if (static_cast<size_t>(index) < m_visible.size()) {
            // Copied before the signal, since a receiver that causes a refresh() replaces
            // m_visible and would leave a reference dangling.
            const InstalledApp app = m_visible[static_cast<size_t>(index)];
            emit picked(app);
        }
    });
    layout->addWidget(m_grid);

    // New search text starts the results from the top; a change in the catalog leaves the scroll
    // position to the grid.
    connect(m_search, &SearchField::textChanged, this, [this] { refresh(true); });
    connect(&m_catalog, &AppCatalog::appsChanged, this, [this] { refresh(false); });
    connect(&m_catalog, &AppCatalog::loadingChanged, this, [this] { refresh(false); });
    // paintCell draws a placeholder for an icon that is not there yet, so a repaint is what brings
    // the icon in once it is.
    connect(&m_icons, &AppIconLoader::iconReady, m_grid->viewport(), qOverload<>(&QWidget::update));
    refresh(true);
}

void AppPickerGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked on each show instead of in the constructor, so building the widget does not start a
    // scan from here.
    m_catalog.loadIfNeeded();
}

// Repaints without scrolling and without emitting picked, so a caller may answer picked with this
// call and start no loop.
void AppPickerGrid::setSelectedBundleID(const std::optional<QString>& bundleID) {
    m_selected = bundleID;
    m_grid->viewport()->update();
}

void AppPickerGrid::refresh(bool resetScroll) {
    const QString query = m_search->text();
    // Replaced before setCount(), because the grid's callbacks index into it up to the new count.
    m_visible = m_catalog.filtered(query);
    const auto content = AppChooserModel::gridContent(m_catalog.isLoading(), m_catalog.apps().empty(), m_visible.empty());
    m_loading->setVisible(content == AppChooserModel::GridContent::loading);
    m_empty->setVisible(content == AppChooserModel::GridContent::empty);
    m_grid->setVisible(content == AppChooserModel::GridContent::grid);
    m_empty->setText(AppChooserModel::gridEmptyText(query));
    m_grid->setCount(static_cast<int>(m_visible.size()), resetScroll);
}

// Needs an index below m_visible's size; it is not checked here.
void AppPickerGrid::paintCell(QPainter& painter, const QRectF& cell, int index) {
    const InstalledApp& app = m_visible[static_cast<size_t>(index)];
    const bool selected = m_selected && *m_selected == app.bundleID;
    if (selected) {
        paintBacking(painter, cell, Radius::card, LurelColors::glassSelectionFill, LurelColors::ringLimeEdge, 1.5);
    }
    // Centred across the cell: one that starts at 0 and is 60 wide puts the icon at 30 - 17 = 13.
    const QRectF iconFrame(cell.center().x() - iconSide / 2, cell.top() + 7, iconSide, iconSide);
    if (const QPixmap* pixmap = m_icons.pixmap(app.icon, static_cast<int>(iconSide), devicePixelRatioF())) {
        painter.drawPixmap(iconFrame, *pixmap, QRectF(pixmap->rect()));
    } else {
        // No pixmap yet or none to be had: a plate 3 smaller on each side, 28 by 28, holds the
        // place.
        paintBacking(painter, iconFrame.adjusted(3, 3, -3, -3), Radius::md, LurelColors::glassControlFill);
    }
    // Built at the first paint and shared by all grids, as this runs for each cell drawn.
    static const QFont regular = withEmojiFallback(Typography::font(TextSize::footnote));
    static const QFont bold = withEmojiFallback(Typography::font(TextSize::footnote, QFont::DemiBold));
    painter.setFont(selected ? bold : regular);
    painter.setPen(selected ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.72));
    // The name starts 7 + 34 + 4 = 45 below the cell's top and its frame ends at 71, which leaves
    // the 7 at the bottom of the 78.
    drawName(painter, QRectF(cell.left() + 3, iconFrame.bottom() + 4, cell.width() - 6, nameHeight),
             app.name, selected ? bold : regular);
}

} // namespace tessarune
