/*
 * Builds a search box from a frameless line edit on a backing painted by the widget itself. Every
 * change of the edit's text, typed, cleared or set by code, passes through one handler that first
 * swaps the buttons on the right and then re-emits the text to listeners. The clear button and the
 * optional trailing widget therefore follow the text and need no state of their own.
 */
#include "DesignSystem/Components/SearchField.hpp"

#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace tessarune {

SearchField::SearchField(const QString& placeholder, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 6, 9, 6);
    layout->setSpacing(7);
    auto* magnifier = new SymbolGlyph(QStringLiteral("magnifyingglass"), 11,
                                      withOpacity(LurelColors::textOnLight, 0.45), this);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    // The font is set before the height because the height is measured from it: metrics of 15 give
    // a field 17 high.
    m_edit->setFont(withEmojiFallback(Typography::font(12)));
    // As tall as its text: the field's own padding gives the height.
    m_edit->setFixedHeight(QFontMetrics(m_edit->font()).height() + 2);
    QPalette palette = m_edit->palette();
    // With an opaque base the edit would cover the backing drawn in paintEvent.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, LurelColors::textOnLight);
    m_edit->setPalette(palette);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    FocusRing::setHost(m_edit, this);
    FocusRing::setShape(this, 8);
    m_clear = new GlyphButton(QStringLiteral("xmark.circle.fill"), 11, withOpacity(LurelColors::textOnLight, 0.4), this);
    m_clear->setAccessibleName(L("検索をクリア", "search field: clear"));
    m_clear->setToolTip(m_clear->accessibleName());
    m_clear->hide();
    layout->addWidget(magnifier);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // The clear button vanishes with the text: the keyboard carries on in the field.
        const bool hadFocus = m_clear->hasFocus();
        // Clearing runs the textChanged handler at once, which hides this button and takes its
        // focus away, so hadFocus has to be read before this call.
        m_edit->clear();
        if (hadFocus) {
            m_edit->setFocus(Qt::OtherFocusReason);
        }
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Buttons are updated before the signal goes out, so a listener sees them already matching
        // the new text.
        showButtons(text);
        emit textChanged(text);
    });
}

// Needs a non-null widget. Changing the parent hides a widget, so showButtons() runs last to show
// it again when the field is empty. The cast relies on the constructor having installed a
// QHBoxLayout.
void SearchField::setTrailingWidget(QWidget* widget) {
    m_trailing = widget;
    widget->setParent(this);
    static_cast<QHBoxLayout*>(layout())->addWidget(widget);
    showButtons(m_edit->text());
}

void SearchField::showButtons(const QString& text) {
    m_clear->setVisible(!text.isEmpty());
    if (m_trailing != nullptr) {
        m_trailing->setVisible(text.isEmpty());
    }
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBacking(painter, QRectF(rect()), 8, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
}

} // namespace tessarune
