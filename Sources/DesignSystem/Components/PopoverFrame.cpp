#include "DesignSystem/Components/PopoverFrame.hpp"

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/PopupCloseGuard.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarune {

QPoint PopoverFrame::placement(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& window) {
    int x = anchor.center().x() - size.width() / 2;
    if (!window.isEmpty() && size.width() <= window.width()) {
        // Within the anchor's window where it fits: by the window's right edge it opens to the left.
        x = std::clamp(x, window.left(), window.right() + 1 - size.width());
    }
    const int below = anchor.bottom() + 1 + anchorGap;
    const int above = anchor.top() - anchorGap - size.height();
    int y = below;
    if (!window.isEmpty() && size.height() <= window.height()) {
        // Within the window too: below, else above, else as low as the window lets it (over the anchor).
        if (below + size.height() > window.bottom() + 1) {
            y = above >= window.top() ? above : window.bottom() + 1 - size.height();
        }
    } else if (below + size.height() > screen.bottom() + 1 && above >= screen.top()) {
        y = above;
    }
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

PopoverFrame::PopoverFrame(QWidget* content, int width, int padding, QWidget* anchor)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint)
    , m_content(content)
    , m_anchor(anchor)
    , m_guard(new PopupCloseGuard(this)) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    layout->addWidget(content);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setFixedWidth(width - 2 * padding);
}

PopoverFrame* PopoverFrame::holding(const QWidget* widget) {
    for (QWidget* up = widget != nullptr ? widget->parentWidget() : nullptr; up != nullptr; up = up->parentWidget()) {
        if (auto* frame = qobject_cast<PopoverFrame*>(up)) {
            return frame;
        }
    }
    return nullptr;
}

void PopoverFrame::open() {
    if (accessibleName().isEmpty()) {
        setAccessibleName(m_content->accessibleName());
    }
    if (accessibleDescription().isEmpty()) {
        setAccessibleDescription(m_content->accessibleDescription());
    }
    reposition();
    show();
    // Opened to look something up: typing goes straight to its search field.
    const QList<SearchField*> fields = m_content->findChildren<SearchField*>();
    const auto shown = std::find_if(fields.begin(), fields.end(), [this](SearchField* field) {
        return field->isVisibleTo(this) && field->lineEdit()->isEnabled();
    });
    if (shown != fields.end()) {
        (*shown)->lineEdit()->setFocus(Qt::PopupFocusReason);
    } else if (QWidget* first = firstKeyboardControl()) {
        first->setFocus(Qt::PopupFocusReason);
    } else {
        setFocus(Qt::PopupFocusReason);
    }
    QAccessibleEvent opened(this, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&opened);
}

QWidget* PopoverFrame::firstKeyboardControl() const {
    for (QWidget* widget = m_content->nextInFocusChain(); widget != nullptr && widget != m_content;
         widget = widget->nextInFocusChain()) {
        if (!m_content->isAncestorOf(widget)) {
            continue;
        }
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(this) &&
            widget->isEnabled()) {
            return widget;
        }
    }
    return nullptr;
}

void PopoverFrame::reposition() {
    if (!m_anchor) {
        return;
    }
    // The content may have just changed its height; its layout would tell ours only on a later event
    // turn, so both are laid out now and the placement uses the new size.
    if (m_content->layout()) {
        m_content->layout()->activate();
    }
    layout()->invalidate();
    layout()->activate();
    adjustSize();
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    QScreen* screen = m_anchor->screen() ? m_anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), size());
    const QWidget* window = m_anchor->window();
    move(placement(anchor, size(), area, QRect(window->mapToGlobal(QPoint(0, 0)), window->size())));
}

void PopoverFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Square corners: a popup window is opaque without a compositing manager, so rounded ones would
    // show the fill's corners anyway.
    paintBacking(painter, QRectF(rect()), 0, LurelColors::darkElevated, LurelColors::glassFieldStroke);
}

void PopoverFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closeToAnchor();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PopoverFrame::closeToAnchor() {
    dropdownLog().debug(QStringLiteral("Popover %1: closed by the keys").arg(accessibleName()));
    const QPointer<QWidget> anchor = m_anchor;
    m_guard->closeOnPurpose();
    // The keyboard carries on where the popover was opened from.
    if (anchor && (anchor->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && anchor->isVisible()) {
        anchor->setFocus(Qt::PopupFocusReason);
    }
}

void PopoverFrame::dismiss() {
    m_guard->closeOnPurpose();
}

void PopoverFrame::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!m_reported) {
        dropdownLog().debug(QStringLiteral("Popover %1: hidden%2")
                                .arg(accessibleName(), m_guard->closedOnPurpose() ? QString() : QStringLiteral(" by a close")));
        m_reported = true;
        emit closed();
        // However it was hidden (outside click, Escape, its owner), a popover is used once.
        deleteLater();
    }
}

} // namespace tessarune
