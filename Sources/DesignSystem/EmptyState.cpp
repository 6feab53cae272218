/*
 * Builds a centred column once, in the constructor, between two equal stretches that share the
 * spare height. Optional parts are left out instead of hidden, so their pointers stay null and
 * they take no room. The widgets are children of this one and are deleted with it.
 */
#include "DesignSystem/EmptyState.hpp"

#include "DesignSystem/DesignButton.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarune {

EmptyState::EmptyState(const QString& symbol, const QString& title, std::optional<QString> message,
                       std::optional<QString> actionTitle, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    layout->setSpacing(Spacing::md);
    layout->addStretch(1);

    // A changed copy of the palette, given to the symbol and the message; the title keeps the
    // inherited colour.
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, LurelColors::systemSecondary());

    m_symbol = new LurelIconView(LurelIcon::sfSymbol(symbol), std::nullopt, {}, this);
    m_symbol->setFont(Typography::font(48, QFont::Light));
    m_symbol->setPalette(secondary);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);

    m_title = new QLabel(title, this);
    m_title->setFont(Typography::title());
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    if (message) {
        m_message = new QLabel(*message, this);
        m_message->setFont(Typography::body());
        m_message->setPalette(secondary);
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        // Added without an alignment, so the label gets the column's full width to wrap in instead
        // of being held to its size hint.
        layout->addWidget(m_message);
    }
    // The action is tested before it is moved into the button; the extra spacing is added only
    // along with the button.
    if (actionTitle && action) {
        layout->addSpacing(Spacing::sm);
        m_button = new PrimaryButton(*actionTitle, true, std::move(action), this);
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

} // namespace tessarune
