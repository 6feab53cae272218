#include "DesignSystem/Components/ChoiceDropdown.hpp"

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QApplication>

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

constexpr double messageOpacity = 0.5;

} // namespace

ChoiceDropdown::ChoiceDropdown(QWidget* parent)
    : ChoiceDropdown(Popover{}, parent) {}

ChoiceDropdown::ChoiceDropdown(Popover popover, QWidget* parent)
    : QWidget(parent)
    , m_layout(popover)
    , m_face(new DropdownChrome(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(m_face);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The face only ever opens; the popover's own dismissal closes it.
    connect(m_face, &DropdownChrome::clicked, this, &ChoiceDropdown::openList);
}

ChoiceDropdown::~ChoiceDropdown() {
    // An open popover goes first and quietly: what its closing would report to is going.
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->removeEventFilter(this);
        delete m_popover;
    }
}

PopoverFrame* ChoiceDropdown::popover() const { return m_popover; }
DropdownOptionList* ChoiceDropdown::list() const { return m_list; }
QLabel* ChoiceDropdown::message() const { return m_message; }

void ChoiceDropdown::setOptionsSource(std::function<std::vector<Option>()> source) {
    m_source = std::move(source);
}

void ChoiceDropdown::setDividerAfter(int row) {
    m_dividerAfter = row;
}

void ChoiceDropdown::openList() {
    if (m_showing) {
        dropdownLog().debug(QStringLiteral("Dropdown %1: clicked while its list is open").arg(m_face->spokenName()));
        return;
    }
    m_showing = true;
    std::vector<Option> options = m_source ? m_source() : std::vector<Option>();
    int width = m_layout.width;
    if (m_layout.widenToTitles) {
        for (const Option& option : options) {
            width = std::max(width, int(std::ceil(DropdownOptionRow::preferredWidth(option))) + 2 * m_layout.padding);
        }
    }
    const QString name = m_face->spokenName();
    auto* content = new QWidget;
    content->setAccessibleName(name);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(Insets::none);
    stack->setSpacing(Gap::none);
    m_list = new DropdownOptionList(content);
    m_list->setAccessibleName(name);
    m_list->setMaximumListHeight(m_layout.maximumListHeight);
    m_list->setDividerAfter(m_dividerAfter);
    m_list->setOptions(std::move(options));
    stack->addWidget(m_list);
    addMessage();
    // Only this opening's list picks: a press still queued for a closed one is no pick.
    connect(m_list, &DropdownOptionList::picked, this, [this, list = m_list.data()](int row) {
        if (list == m_list) {
            pickRow(row);
        }
    });
    m_popover = new PopoverFrame(content, width, m_layout.padding, m_face);
    if (!objectName().isEmpty()) {
        m_popover->setObjectName(objectName() + QStringLiteral(".popover"));
    }
    m_popover->installEventFilter(this);
    connect(m_popover, &PopoverFrame::closed, this, &ChoiceDropdown::markClosed);
    showRows();
    // The cursor is in place before the popover gives the list the keys.
    m_list->moveCursorToCurrentChoice();
    m_popover->open();
    if (m_list->isVisibleTo(m_popover) && !m_list->hasFocus()) {
        m_list->focusCurrentChoice();
    }
    dropdownLog().debug(QStringLiteral("Dropdown %1: list opened, popover shown %2, the active popup %3, keys in the list %4")
                            .arg(name)
                            .arg(m_popover->isVisible())
                            .arg(QApplication::activePopupWidget() == m_popover)
                            .arg(m_list->hasFocus()));
    emit opened();
}

void ChoiceDropdown::closeList() {
    if (m_popover) {
        m_popover->dismiss();
    }
    markClosed();
}

void ChoiceDropdown::markClosed() {
    // The closed popover goes later, on its own: nothing of it is this dropdown's from now on.
    if (m_popover) {
        m_popover->removeEventFilter(this);
    }
    m_popover = nullptr;
    m_list = nullptr;
    m_message = nullptr;
    if (!m_showing) {
        return;
    }
    m_showing = false;
    emit closed();
}

bool ChoiceDropdown::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a popover being destroyed still sends events here, and is no PopoverFrame by then.
    if (event->type() == QEvent::KeyPress && watched == m_popover &&
        DropdownOptionList::closesList(*static_cast<QKeyEvent*>(event))) {
        m_popover->closeToAnchor();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChoiceDropdown::setOptions(std::vector<Option> options) {
    if (!m_list) {
        return;
    }
    // The cursor stays on its row where it still can be picked, as the keys left it.
    const bool hadKeys = m_list->hasFocus();
    const int cursor = m_list->currentIndex().row();
    m_list->setOptions(std::move(options));
    if (hadKeys) {
        const auto& shown = m_list->options();
        if (cursor >= 0 && cursor < int(shown.size()) && !shown[size_t(cursor)].unavailable) {
            m_list->setCurrentIndex(m_list->model()->index(cursor, 0));
        } else {
            m_list->focusCurrentChoice();
        }
    }
    showRows();
}

void ChoiceDropdown::setMessage(const QString& text, Qt::Alignment alignment) {
    m_messageText = text;
    m_messageAlignment = alignment;
    addMessage();
    if (m_message) {
        m_message->setText(text);
        m_message->setAlignment(alignment);
    }
    showRows();
}

void ChoiceDropdown::addMessage() {
    // Made only once there is something to say: most lists never show one.
    if (m_message || m_messageText.isEmpty() || !m_list) {
        return;
    }
    QWidget* content = m_list->parentWidget();
    m_message = plainLabel(m_messageText, TextSize::caption, messageOpacity, content);
    m_message->setContentsMargins(Insets::message);
    m_message->setAlignment(m_messageAlignment);
    static_cast<QVBoxLayout*>(content->layout())->insertWidget(0, m_message);
}

void ChoiceDropdown::showRows() {
    if (!m_popover || !m_list) {
        return;
    }
    const bool rows = m_messageText.isEmpty();
    const bool listHadKeys = m_list->hasFocus();
    if (m_message) {
        m_message->setVisible(!rows);
    }
    // With no rows the popover itself holds the keys: what it says is part of what the focus says.
    m_popover->setAccessibleDescription(rows ? QString() : m_messageText);
    m_list->setVisible(rows);
    if (!m_popover->isVisible()) {
        return;
    }
    m_popover->reposition();
    // The keys go with what is shown: to the rows that came while the popover held them itself (it
    // opened on a message), to the popover when a message takes the rows' place.
    QWidget* focused = m_popover->focusWidget();
    if (rows && (focused == nullptr || focused == m_popover)) {
        m_list->focusCurrentChoice();
    } else if (!rows && listHadKeys) {
        m_popover->setFocus(Qt::PopupFocusReason);
    }
}

void ChoiceDropdown::pickRow(int row) {
    // Once: a second press queued before the list closed picks nothing.
    if (!m_showing || !m_list || row < 0 || row >= int(m_list->options().size())) {
        return;
    }
    closeList();
    emit picked(row);
}

} // namespace tessarune
