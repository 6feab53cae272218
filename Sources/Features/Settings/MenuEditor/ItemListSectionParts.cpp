/*
 * Builds the small widgets around the item list: two buttons made of a symbol and labels, an error
 * banner, and two overlays for dragging. The buttons take their size from the layout they install,
 * and their labels let the mouse through, so a click on a word clicks the button. Where there is a
 * background, paintEvent draws it beneath the children. Both overlays start hidden; the marker
 * places and shows itself on request, while the border's geometry and visibility are set from
 * outside.
 */
#include "Features/Settings/MenuEditor/ItemListSectionParts.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

// A symbol that takes no input: the mark of the banner, prompt and compact row.
SymbolGlyph* listSymbol(const QString& name, double size, const QColor& colour, QWidget* parent) {
    auto* symbol = new SymbolGlyph(name, size, colour, parent);
    // Pinned to its own hint, so the row's layout can neither stretch nor squeeze the glyph.
    symbol->setFixedSize(symbol->sizeHint());
    return symbol;
}

QLabel* passiveLabel(const QString& text, double size, double opacity, QWidget* parent, QFont::Weight weight) {
    QLabel* label = plainLabel(text, size, opacity, parent, weight);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text role, and with it the palette's black.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

} // namespace

ListPlainButton::ListPlainButton(QWidget* parent)
    : QAbstractButton(parent) {
    // Tab can reach the button, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}
// Without a layout the hint is an invalid size, which Qt's layouts take as no recommendation.
QSize ListPlainButton::sizeHint() const { return layout() != nullptr ? layout()->sizeHint() : QSize(); }
QSize ListPlainButton::minimumSizeHint() const { return layout() != nullptr ? layout()->minimumSize() : QSize(); }
bool ListPlainButton::hasHeightForWidth() const { return layout() != nullptr && layout()->hasHeightForWidth(); }
int ListPlainButton::heightForWidth(int width) const {
    // -1 is Qt's answer for a widget whose height does not depend on its width.
    return layout() != nullptr ? layout()->totalHeightForWidth(width) : -1;
}

EmptyItemsPrompt::EmptyItemsPrompt(QWidget* parent)
    : ListPlainButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::promptRow);
    row->setSpacing(Gap::stack);
    row->addWidget(listSymbol(QStringLiteral("plus.circle.fill"), 17, withOpacity(LurelColors::brass, 0.95), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Gap::line);
    QLabel* title = passiveLabel(L("アクションを追加"), TextSize::rowTitle, 1.0, this, QFont::Medium);
    title->setWordWrap(false);
    texts->addWidget(title);
    texts->addWidget(passiveLabel(L("クリックして最初のアクションを割り当てます"), TextSize::rowSubtitle, 0.45, this, QFont::Normal));
    // The stretch hands the texts the width the symbol leaves. addLayout also makes the row the
    // owner of the nested layout, which was created without a parent.
    row->addLayout(texts, 1);
    setAccessibleName(L("アクションを追加"));
}

void EmptyItemsPrompt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBacking(painter, QRectF(rect()), Radius::card, LurelColors::glassFieldFill, withOpacity(LurelColors::textOnLight, 0.1));
}

CompactRowButton::CompactRowButton(QWidget* parent)
    : ListPlainButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::pillButton);
    row->setSpacing(Gap::icon);
    row->addWidget(listSymbol(QStringLiteral("arrow.up.to.line.compact"), 11, withOpacity(LurelColors::textOnLight, 0.7),
                              this));
    QLabel* text = passiveLabel(L("整列（詰める）"), TextSize::field, 0.7, this, QFont::Medium);
    text->setWordWrap(false);
    row->addWidget(text);
    setToolTip(L("空きスロットを詰めて上から並べ直す"));
    setObjectName(QStringLiteral("settings.menuList.compact"));
    setAccessibleName(L("整列（詰める）"));
}

WriteErrorBanner::WriteErrorBanner(QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::banner);
    row->setSpacing(Gap::icon);
    row->addWidget(listSymbol(QStringLiteral("exclamationmark.triangle.fill"), 11, LurelColors::logError, this));
    m_text = plainLabel(QString(), TextSize::caption, 1.0, this, QFont::Medium);
    // palette() gives a read-only reference, so a copy is changed and set back; its other roles
    // stay as plainLabel left them.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, LurelColors::logError);
    m_text->setPalette(palette);
    row->addWidget(m_text, 1);
}

void WriteErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBacking(painter, QRectF(rect()), Radius::md, withOpacity(LurelColors::logError, 0.1),
                 withOpacity(LurelColors::logError, 0.26));
}

SectionDropBorder::SectionDropBorder(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void SectionDropBorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintDashedBorder(painter, QRectF(rect()), 10, withOpacity(LurelColors::brass, 0.6), 2, 5, 5);
}

InsertionMarker::InsertionMarker(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void InsertionMarker::showAbove(const QRect& row) {
    // Whole pixels around the fractional capsule, so its antialiased edges are kept.
    const double top = row.top() - lift;
    // Floor, not a cast, since top can be negative: a row at 0 gives top -3.5 and y -4, where a
    // cast would give -3 and cut the capsule's upper edge.
    const int y = int(std::floor(top));
    setGeometry(row.left() + int(inset), y, std::max(0, row.width() - 2 * int(inset)), int(std::ceil(top + height)) - y);
    // For a row top of 40, top is 36.5 and y is 36; the widget ends at ceil(38.5) = 39, so it is 3
    // pixels high and the capsule fills 0.5 to 2.5 inside it.
    m_offset = top - y;
    raise();
    show();
    update();
}

void InsertionMarker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBacking(painter, QRectF(0, m_offset, width(), height), height / 2, LurelColors::brass);
}

} // namespace tessarune
