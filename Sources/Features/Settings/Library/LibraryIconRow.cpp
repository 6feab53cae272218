/*
 * Builds the row from two hand-painted buttons and an icon view laid over the wide one. Clicks
 * leave as signals and change nothing here; the owner answers by calling setIcon, which sets the
 * tile, the caption and whether the reset button is shown. The caption is the wide button's own
 * text, which its size hint, its painting and caption() all read. After construction that text is
 * empty and the reset button is not hidden, so setIcon has to run before the row is shown.
 */
#include "Features/Settings/Library/LibraryIconRow.hpp"

#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Library/EditorScaffold.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tessarune {

namespace {

constexpr int iconTileSide = 26;

// The icon row's wide button: the tile on the leading side, then the caption, on the control plate.
class IconRowButton : public QAbstractButton {
public:
    explicit IconRowButton(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        FocusRing::setShape(this, LibrarySheet::controlRadius);
    }
    // Has to use the font and gaps of paintEvent, or the caption would be cut. A caption 100.2
    // wide is rounded up to 101 and gives 10 + 26 + 9 + 101 + 10 = 156 by 40.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Typography::font(TextSize::rowTitle));
        return {10 + iconTileSide + 9 + int(std::ceil(metrics.horizontalAdvance(text()))) + 10, 7 + iconTileSide + 7};
    }
    QRect tileRect() const { return {10, (height() - iconTileSide) / 2, iconTileSide, iconTileSide}; }
    // The icon drawn on the tile; it follows the tile when the button is resized.
    void setTileContent(QWidget* content) {
        // Placed at once, since the button may already have its size and get no further resize
        // event. The widget has to be a child of this button, because its geometry is set in
        // button coordinates.
        m_content = content;
        placeContent();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        placeContent();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LibrarySheet::paintControlBackground(painter, QRectF(rect()));
        paintBacking(painter, QRectF(tileRect()), Radius::tile, LurelColors::glassControlFill);
        painter.setFont(Typography::font(TextSize::rowTitle));
        painter.setPen(LibrarySheet::ink(0.7));
        // QRect::right() is the last pixel inside the tile, 35 here, so the 1 steps past it before
        // the gap of 9: the caption starts at 45.
        const int x = tileRect().right() + 1 + 9;
        painter.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    void placeContent() {
        if (m_content) {
            // A small margin, so that imported pictures do not touch the tile's edge.
            m_content->setGeometry(tileRect().adjusted(4, 4, -4, -4));
        }
    }

    QWidget* m_content = nullptr;
};

// The reset button: a back arrow centred on a 26-wide plate.
class IconResetButton : public QAbstractButton {
public:
    explicit IconResetButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(iconTileSide, iconTileSide);
        setCursor(Qt::PointingHandCursor);
        FocusRing::setShape(this, LibrarySheet::controlRadius);
    }
    QSize sizeHint() const override { return {iconTileSide, iconTileSide}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LibrarySheet::paintControlBackground(painter, QRectF(rect()));
        paintSymbol(painter, QRectF(rect()), QStringLiteral("arrow.uturn.backward"), 11, LibrarySheet::ink(0.55));
    }
};

} // namespace

LibraryIconRow::LibraryIconRow(DesktopAppIndex* apps, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::control);
    auto* main = new IconRowButton(this);
    m_main = main;
    const SVGIconStore files;
    // The lambda holds its own copy of the store, since the tile can call it after this
    // constructor has returned.
    m_tile = new LurelIconView(LurelIcon::sfSymbol(QString()), std::nullopt,
                               [files](const LurelIcon& icon) { return files.url(icon); }, m_main);
    m_tile->setAppIndex(apps);
    m_tile->setFont(Typography::font(TextSize::field, QFont::Medium));
    QPalette palette = m_tile->palette();
    palette.setColor(QPalette::WindowText, LibrarySheet::ink(0.72));
    m_tile->setPalette(palette);
    // The tile covers part of the button; with this, clicks on the icon reach the button below.
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    main->setTileContent(m_tile);
    m_reset = new IconResetButton(this);
    m_reset->setToolTip(L("自動（種類のアイコン）に戻す"));
    // The button shows no text, so assistive tools need the name set explicitly.
    m_reset->setAccessibleName(m_reset->toolTip());
    m_reset->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_main, 1);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);
    connect(m_main, &QAbstractButton::clicked, this, &LibraryIconRow::pickRequested);
    connect(m_reset, &QAbstractButton::clicked, this, &LibraryIconRow::resetRequested);
}

void LibraryIconRow::setIcon(const std::optional<LurelIcon>& icon, const QString& kindSymbol) {
    m_tile->setIcon(icon.value_or(LurelIcon::sfSymbol(kindSymbol)));
    m_main->setText(icon ? L("アイコンを変更…") : L("自動（種類のアイコン）"));
    m_main->setAccessibleName(m_main->text());
    m_main->updateGeometry();
    m_main->update();
    // While hidden, the reset button takes no room in the layout and the wide button fills the
    // row.
    m_reset->setVisible(icon.has_value());
}

QString LibraryIconRow::caption() const {
    return m_main->text();
}

} // namespace tessarune
